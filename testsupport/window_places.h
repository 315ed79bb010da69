#pragma once

namespace quillon {

// Points inside controls of the main window, in its client area, from its layout; for
// tests that click the real window.
inline constexpr int kEditorX = 11 + 100, kEditorY = 11 + 100;            // 代码编辑框
inline constexpr int kBytesX = 803 + 300, kBytesY = 37 + 60;              // 编辑框1
inline constexpr int kAssembleX = 843 + 64, kAssembleY = 181 + 16;        // 按钮8
inline constexpr int kDisassembleX = 979 + 64, kDisassembleY = 181 + 16;  // 按钮9
inline constexpr int kCopyBytesX = 1248 + 48, kCopyBytesY = 181 + 16;     // 按钮11
inline constexpr int kSaveSchemeX = 250 + 48, kSaveSchemeY = 621 + 16;    // 按钮3
inline constexpr int kListingX = 803 + 20, kListingFirstRowY = 224 + 36;  // 超级列表框

}  // namespace quillon
