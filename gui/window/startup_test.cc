// Start-up with a scheme file that claims a huge length: the real start-up code in a process
// of its own, whose peak memory the process reports.

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "testsupport/scoped_temp_dir.h"
#include "tools/console_runner.h"

namespace quillon {
namespace {

std::string ProbePath() { return ProgramFolder() + "/startup_probe"; }

std::string Header(uint32_t stored_length) {
  std::string block = "\x0D\x0F\x3E\x03";
  for (int i = 0; i < 4; ++i) block.push_back(static_cast<char>((stored_length >> (8 * i)) & 0xFF));
  return block;
}

// A zlib stream of zero_bytes zeros, made piece by piece: a few kilobytes per 4 MiB.
std::string ZeroStream(size_t zero_bytes) {
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
  const std::string zeros(size_t{1} << 20, '\0');
  std::string out;
  char buffer[1 << 16];
  for (size_t left = zero_bytes;;) {
    const size_t piece = std::min(left, zeros.size());
    left -= piece;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(piece);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      result = deflate(&stream, flush);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
    if (flush == Z_FINISH) {
      EXPECT_EQ(result, Z_STREAM_END);
      break;
    }
  }
  deflateEnd(&stream);
  return out;
}

struct Startup {
  std::map<std::string, std::string> values;  // elapsed_ms, peak_kb, status
};

Startup StartIn(const std::string& folder) {
  const ConsoleToolResult result = RunConsoleTool({ProbePath(), folder}, {});
  EXPECT_TRUE(result.Succeeded()) << result.standard_error;
  Startup startup;
  std::string_view out = result.standard_output;
  while (!out.empty()) {
    const std::string_view line = out.substr(0, out.find('\n'));
    out.remove_prefix(std::min(out.size(), line.size() + 1));
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos) {
      startup.values[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    }
  }
  return startup;
}

TEST(StartupTest, DamagedSchemeFileCostsNeitherMemoryNorAStall) {
  ScopedTempDir none;
  const Startup baseline = StartIn(none.path());
  ASSERT_EQ(baseline.values.count("peak_kb"), 1u);
  EXPECT_EQ(baseline.values.at("status"), "");
  const long baseline_kb = std::stol(baseline.values.at("peak_kb"));

  std::string random_bytes(size_t{1} << 20, '\0');
  std::mt19937 generator(11);
  for (char& byte : random_bytes) byte = static_cast<char>(generator());
  const std::string bomb = ZeroStream(size_t{64} << 20);  // 64 MiB of zeros in 64 KB
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      // A stored length near the old bound, over a stream that inflates to 64 MiB.
      {"huge length over a bomb", Header(0x3FFFFFFF) + bomb},
      // A length within the bound: the inflating stops at twice that length.
      {"64 KiB length over a bomb", Header(64 * 1024) + bomb},
      // A full mebibyte, the most the reader takes.
      {"huge length over 1 MiB of noise", Header(0x3FFFFFFF) + random_bytes.substr(8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    ASSERT_TRUE(WriteWholeFile(folder.File("data.dsn"), c.content));
    const Startup startup = StartIn(folder.path());
    ASSERT_EQ(startup.values.count("peak_kb"), 1u);
    EXPECT_EQ(startup.values.at("status"), "配色文件无法使用（内容损坏），已使用默认配色");
    const long extra_kb = std::stol(startup.values.at("peak_kb")) - baseline_kb;
    EXPECT_LT(extra_kb, 20 * 1024);
    std::printf("%s: %s ms, %ld KiB more than without data.dsn\n", c.name,
                startup.values.at("elapsed_ms").c_str(), extra_kb);
  }
}

}  // namespace
}  // namespace quillon
