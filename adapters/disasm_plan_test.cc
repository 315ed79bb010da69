/*
 * Checks in tables which ndisasm argument lists PlanDisasm splits and what origin it reads. It
 * also checks where DisasmRunStarts places runs for given file sizes and processor counts, and how
 * DisasmRunArguments extends a later run's arguments. Rejected cases are expected to come back
 * with split false; their file and origin are not checked.
 */
#include "adapters/disasm_plan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(DisasmPlanTest, SplitsOnlyWhatItUnderstands) {
  struct Case {
    std::vector<std::string> args;
    bool split;
    uint64_t origin;
  };
  // Accepted forms first: a value either joined or separate, hex in either case, -u and -p passing
  // through, and the file before or after the options.
  const Case cases[] = {
      {{"-b", "32", "f"}, true, 0},
      {{"f", "-b", "16"}, true, 0},
      {{"-b64", "-o", "0x100", "f"}, true, 0x100},
      {{"-b", "32", "-o", "256", "f"}, true, 256},
      {{"-o0X1f", "-u", "-p", "amd", "f"}, true, 0x1f},
      {{"-b", "32", "-o", "0", "f"}, true, 0},
      // Anything that ties a decode to what came before, or that is not sure.
      {{"-b", "32", "-e", "16", "f"}, false, 0},
      {{"-b", "32", "-s", "16", "f"}, false, 0},
      {{"-b", "32", "-k", "1,2", "f"}, false, 0},
      {{"-a", "f"}, false, 0},
      {{"-i", "f"}, false, 0},
      {{"-ub32", "f"}, false, 0},
      {{"-B", "32", "f"}, false, 0},
      {{"-b", "48", "f"}, false, 0},
      {{"-b", "32", "-o", "0100", "f"}, false, 0},
      {{"-b", "32", "-o", "100h", "f"}, false, 0},
      {{"-b", "32", "-o", "0x", "f"}, false, 0},
      {{"-b", "32", "-o", "0x4000000000000000", "f"}, false, 0},
      {{"-b", "32", "-"}, false, 0},
      {{"-b", "32", "f", "g"}, false, 0},
      {{"-b", "32"}, false, 0},
      {{"-b"}, false, 0},
      {{"-h"}, false, 0},
      {{}, false, 0},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + " ";
    // The arguments joined with spaces label each failing case.
    SCOPED_TRACE(joined);
    const DisasmPlan plan = PlanDisasm(c.args);
    EXPECT_EQ(plan.split, c.split);
    if (c.split) {
      EXPECT_EQ(plan.file, "f");
      EXPECT_EQ(plan.origin, c.origin);
    }
  }
}

TEST(DisasmPlanTest, RunsStartAnOverlapBeforeTheirSharesOfALargeEnoughFile) {
  DisasmPlan plan;
  plan.split = true;
  plan.file = "f";
  const DisasmRunOptions defaults;
  struct Case {
    uint64_t size;
    size_t processors;
    std::vector<uint64_t> starts;
  };
  // 65535 is one byte below the default minimum and 65536 on one processor gives a single run;
  // 2^31 is the largest file split, so one byte more refuses.
  const Case cases[] = {
      {65535, 8, {}},
      {65536, 1, {}},
      {65536, 2, {0, 32768 - 1024}},
      // No more runs than 16 KiB shares.
      {65536, 8, {0, 16384 - 1024, 32768 - 1024, 49152 - 1024}},
      {300000, 3, {0, 100000 - 1024, 200000 - 1024}},
      {uint64_t{1} << 31, 2, {0, (uint64_t{1} << 30) - 1024}},
      {(uint64_t{1} << 31) + 1, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.processors << " processors");
    EXPECT_EQ(DisasmRunStarts(plan, c.size, c.processors, defaults), c.starts);
  }

  // Shares closer than the overlap start where the one before started.
  DisasmRunOptions close = defaults;
  close.min_split_bytes = 0;
  close.min_piece_bytes = 1;
  close.runs = 4;
  // Shares 512, 1024 and 1536 of 2048 bytes, less the 1024 overlap, clamp to 0, 0 and 512, and the
  // repeated 0 is dropped.
  EXPECT_EQ(DisasmRunStarts(plan, 2048, 1, close), (std::vector<uint64_t>{0, 512}));

  DisasmPlan high = plan;
  high.origin = (uint64_t{1} << 62) - 65536;
  // Origin plus size reaches exactly 2^62, which the strict bound refuses.
  EXPECT_EQ(DisasmRunStarts(high, 65536, 2, defaults), std::vector<uint64_t>{});
  // A default plan has split false, so it yields no starts.
  EXPECT_EQ(DisasmRunStarts(DisasmPlan{}, 65536, 2, defaults), std::vector<uint64_t>{});
}

TEST(DisasmPlanTest, ALaterRunSkipsToItsStartAndKnowsItsAddress) {
  DisasmPlan plan = PlanDisasm({"-b", "16", "-o", "0x7C00", "f"});
  ASSERT_TRUE(plan.split);
  const std::vector<std::string> args = {"-b", "16", "-o", "0x7C00", "f"};
  EXPECT_EQ(DisasmRunArguments(args, plan, 0), args);
  // 0x7C00 plus 40000 (0x9C40) gives 0x11840. The skip and origin follow the caller's own -o, so
  // they come last.
  EXPECT_EQ(
      DisasmRunArguments(args, plan, 40000),
      (std::vector<std::string>{"-b", "16", "-o", "0x7C00", "f", "-e", "40000", "-o", "0x11840"}));
}

}  // namespace
}  // namespace quillon
