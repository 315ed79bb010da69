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
// The middle of the listing's first row and the distance between rows; kListingBackgroundX
// lies in the decimal bytes column, to the right of a short cell's text.
inline constexpr int kListingFirstRowMiddleY = 224 + 29, kListingRowHeight = 20;
inline constexpr int kListingBackgroundX = 803 + 50 + 100 + 90;
// The editor's symbol margin beside its first line, and the distance between lines, at the
// default scheme's font.
inline constexpr int kEditorMarkerX = 11 + 37, kEditorFirstLineY = 11 + 10, kEditorLineHeight = 18;

}  // namespace quillon
