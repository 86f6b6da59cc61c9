// What a rendered receipt holds, as a record rather than pixels: every text with its row, its
// horizontal extent and its colour, and the figures of the grid. Callers that check a receipt
// (tests, the handheld pages' checks) read this instead of the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zentova {

struct TReceiptText {
    // The text row (row k lies at y = k x row height inside the margin).
    int row = 0;
    // Pixels from the content's left edge (the margin not counted): left <= x < right.
    int left = 0;
    int right = 0;
    std::string text;
    // 0x00BBGGRR.
    std::uint32_t colour = 0;

    bool operator==(const TReceiptText&) const = default;
};

struct TReceiptLayout {
    // h, the text height of "A", and w, the width of "H".
    int rowHeight = 0;
    int letterWidth = 0;
    // x_q: the right edge of the quantity column; x_r: of the table and receipt numbers.
    int quantityColumn = 0;
    int numberColumn = 0;
    // The content's size before the margin.
    int width = 0;
    int height = 0;
    std::vector<TReceiptText> texts;
    // The top of each dash line, in pixels.
    std::vector<int> dashLines;

    // Every text of a row, left to right as they were drawn.
    std::vector<TReceiptText> Row(int row) const;
    // The first text of a row equal to `text`; nullptr when there is none.
    const TReceiptText* Find(int row, const std::string& text) const;
    // The first row holding `text` anywhere; -1 when none does.
    int RowOf(const std::string& text) const;
};

} // namespace zentova
