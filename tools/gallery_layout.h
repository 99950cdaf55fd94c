// Lumora tools — the gallery's sheet geometry, shared by the program and its test.
//
// The sheet is kColumns tiles wide. A mode whose result depends on the level fills one row
// (565 at each level, then 555 at each level); a mode that looks the same at every level takes
// two tiles (565, 555), and such neighbours share a row. Each rotating mode adds one row of
// angles and scales. Under each tile: its label (mode number, format, level; mode name).
#pragma once

namespace gallery {

constexpr int kTile = 192; // tile side in pixels
constexpr int kColumns = 8;
constexpr int kMargin = 20;       // around the sheet
constexpr int kGapX = 10;         // between tiles
constexpr int kGapY = 14;         // between rows
constexpr int kHeaderHeight = 92; // title and notes
constexpr int kLabelHeight = 50;
constexpr int kCellWidth = kTile + kGapX;
constexpr int kCellHeight = kTile + kLabelHeight + kGapY;

constexpr int kSheetWidth = 2 * kMargin + kColumns * kTile + (kColumns - 1) * kGapX;
constexpr int SheetHeight(int rows) {
    return 2 * kMargin + kHeaderHeight + rows * kCellHeight - kGapY;
}

} // namespace gallery
