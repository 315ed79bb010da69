#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

#include "bytes/byte_notation.h"

namespace quillon {
namespace {

constexpr int64_t kMiB = 1 << 20;
constexpr CodePage kCodePage = CodePage::kUtf8;

// Inputs are made once per size and kept for the repetitions.
const std::string& RandomBytes(size_t size) {
  static std::map<size_t, std::string> cache;
  std::string& bytes = cache[size];
  if (bytes.size() != size) {
    std::mt19937 random(20240601);
    bytes.resize(size);
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  }
  return bytes;
}

// A ByteSetText of exactly `size` bytes, as Assemble writes it (cut short at the end).
const std::string& ByteSetTextOfSize(size_t size) {
  static std::map<size_t, std::string> cache;
  std::string& text = cache[size];
  if (text.empty()) {
    text = BytesToByteSetText(RandomBytes(size / 3 + 1));
    text.resize(size);
  }
  return text;
}

// A HexByteText of exactly `size` bytes in the "E1 D8 53" form users paste.
const std::string& HexTextOfSize(size_t size) {
  static std::map<size_t, std::string> cache;
  std::string& text = cache[size];
  if (text.empty()) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const std::string& bytes = RandomBytes(size / 3 + 1);
    text.reserve(bytes.size() * 3);
    for (char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      text.push_back(kDigits[b >> 4]);
      text.push_back(kDigits[b & 15]);
      text.push_back(' ');
    }
    text.resize(size);
  }
  return text;
}

// Counted on the text it writes, so that it compares with the readers per text byte.
void BM_BytesToByteSetText(benchmark::State& state) {
  const std::string& bytes = RandomBytes(static_cast<size_t>(state.range(0)));
  int64_t written = 0;
  for (auto _ : state) {
    std::string text = BytesToByteSetText(bytes);
    written += static_cast<int64_t>(text.size());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(written);
}
BENCHMARK(BM_BytesToByteSetText)->Arg(kMiB)->Arg(16 * kMiB)->Unit(benchmark::kMillisecond);

// The byte field's checked reading. The texts end at a whole element or group.
const std::string& WholeByteSetTextOfSize(size_t size) {
  static std::map<size_t, std::string> cache;
  std::string& text = cache[size];
  if (text.empty()) {
    text = ByteSetTextOfSize(size);
    text.resize(text.rfind(','));
  }
  return text;
}

const std::string& WholeHexTextOfSize(size_t size) {
  static std::map<size_t, std::string> cache;
  std::string& text = cache[size];
  if (text.empty()) {
    text = HexTextOfSize(size);
    text.resize(text.rfind(' '));
  }
  return text;
}

void BM_ReadByteFieldByteSet(benchmark::State& state) {
  const std::string& text = WholeByteSetTextOfSize(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    ByteFieldReading reading = ReadByteField(text, kCodePage);
    if (!reading.Ok()) state.SkipWithError("refused");
    benchmark::DoNotOptimize(reading.bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadByteFieldByteSet)->Arg(kMiB)->Arg(16 * kMiB)->Unit(benchmark::kMillisecond);

void BM_ReadByteFieldHex(benchmark::State& state) {
  const std::string& text = WholeHexTextOfSize(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    ByteFieldReading reading = ReadByteField(text, kCodePage);
    if (!reading.Ok()) state.SkipWithError("refused");
    benchmark::DoNotOptimize(reading.bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadByteFieldHex)->Arg(kMiB)->Arg(16 * kMiB)->Unit(benchmark::kMillisecond);

// 进制互转 as the command now runs it, in each direction.
void BM_ConvertByteSetToHex(benchmark::State& state) {
  const std::string& text = WholeByteSetTextOfSize(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string hex = BytesToHexText(ReadByteField(text, kCodePage).bytes);
    benchmark::DoNotOptimize(hex.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ConvertByteSetToHex)->Arg(16 * kMiB)->Unit(benchmark::kMillisecond);

void BM_ConvertHexToByteSet(benchmark::State& state) {
  const std::string& text = WholeHexTextOfSize(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string byte_set = BytesToByteSetText(ReadByteField(text, kCodePage).bytes);
    benchmark::DoNotOptimize(byte_set.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ConvertHexToByteSet)->Arg(16 * kMiB)->Unit(benchmark::kMillisecond);

// The notation test alone, on hex text, where it must look at every byte.
void BM_IsByteFieldByteSet(benchmark::State& state) {
  const std::string& text = WholeHexTextOfSize(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(IsByteFieldByteSet(text, kCodePage));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_IsByteFieldByteSet)->Arg(16 * kMiB)->Unit(benchmark::kMillisecond);

// The yardstick: copying the same amount of memory.
void BM_Memcpy(benchmark::State& state) {
  const std::string& source = RandomBytes(static_cast<size_t>(state.range(0)));
  std::string target(source.size(), '\0');
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_Memcpy)->Arg(16 * kMiB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
