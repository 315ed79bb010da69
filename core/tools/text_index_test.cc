#include "tools/text_index.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Far more texts than reserved, so the table grows several times; each text keeps its
// number, and every one is found again after the last growth.
TEST(TextIndexTest, TextsKeepTheirNumbersAsTheTableGrows) {
  std::vector<std::string> texts;
  for (int i = 0; i < 5000; ++i) texts.push_back("mov eax," + std::to_string(i * 7919));
  TextIndex index;
  index.Reserve(4);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(index.Insert(texts[i], TextIndex::Hash(texts[i])), std::make_pair(uint32_t(i), true));
  }
  ASSERT_EQ(index.Size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    // A copy: the index compares the bytes, not where they are.
    const std::string copy = texts[i];
    EXPECT_EQ(index.Insert(copy, TextIndex::Hash(copy)), std::make_pair(uint32_t(i), false));
    EXPECT_EQ(index.Text(static_cast<uint32_t>(i)), texts[i]);
  }
  EXPECT_EQ(index.Size(), texts.size());
}

// Texts that share a hash, and texts that differ only in their length or in a byte past
// the first word of the store, are still told apart.
TEST(TextIndexTest, TextsWithTheSameHashAreToldApart) {
  const std::vector<std::string> texts = {
      "nop", "nop ", "no", "add eax,0x12345678", "add eax,0x12345679", "add eax,0x1234567", "",
  };
  TextIndex index;
  index.Reserve(2);
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(index.Insert(texts[i], 42), std::make_pair(uint32_t(i), round == 0))
          << "round " << round << ": \"" << texts[i] << "\"";
    }
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(index.Text(static_cast<uint32_t>(i)), texts[i]);
  }
}

}  // namespace
}  // namespace quillon
