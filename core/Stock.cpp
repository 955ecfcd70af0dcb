// The stock box read from its text.
#include "Stock.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "Message.h"
#include "Texts.h"

namespace kvadrix::machine {

namespace {

// The text between commas, blanks around it left out.
std::vector<std::string_view> parts(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (;;) {
        // With no comma left, `comma` is npos and substr takes the whole rest. An empty text or a
        // trailing comma still yields an empty piece, which parseStock refuses.
        std::size_t comma = text.find(',');
        std::string_view piece = text.substr(0, comma);
        while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        pieces.push_back(piece);
        if (comma == std::string_view::npos) return pieces;
        text.remove_prefix(comma + 1);
    }
}

// The whole of `text` as a finite number.
std::optional<double> number(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so "12mm" parses as 12 and only the
    // end check refuses it. It also reads "inf" and "nan", hence isfinite.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

int axisOf(char letter) {
    for (int axis = 0; axis < kAxes; ++axis)
        if (letter == kAxisLetters[axis] || letter == kAxisKeys[axis]) return axis;
    return -1;
}

StockReading malformed(std::string_view text, const std::string& reason) {
    return {std::nullopt, filledText(texts::kStockMalformed, {text, reason})};
}

}  // namespace

StockReading parseStock(std::string_view text) {
    Box box;
    std::array<bool, kAxes> given{};
    for (std::string_view part : parts(text)) {
        int axis = part.empty() ? -1 : axisOf(part.front());
        std::size_t colon = part.find(':');
        std::optional<double> from, to;
        if (axis >= 0 && colon != std::string_view::npos) {
            // For "X0:120" the colon is at 2, so `from` is read from "0" and `to` from "120". A
            // blank after the letter or the colon fails, since from_chars skips none.
            from = number(part.substr(1, colon - 1));
            to = number(part.substr(colon + 1));
        }
        // An unknown axis leaves both numbers unset, so past this line `axis` is a valid index.
        if (!from || !to) return malformed(text, filledText(texts::kStockNotARange, {part}));
        std::string letter(1, kAxisLetters[axis]);
        if (given[axis]) return malformed(text, filledText(texts::kStockAxisTwice, {letter}));
        // Equal ends are refused too: X5:5 has no extent.
        if (!(*from < *to)) {
            return malformed(text, filledText(texts::kStockEmptyRange, {letter, shortestText(*from), shortestText(*to)}));
        }
        given[axis] = true;
        box.min[axis] = *from;
        box.max[axis] = *to;
    }
    // Without this check an axis left out would go unnoticed, its sides never set from the text.
    for (int axis = 0; axis < kAxes; ++axis) {
        if (!given[axis]) return malformed(text, filledText(texts::kStockAxisMissing, {std::string(1, kAxisLetters[axis])}));
    }
    return {box, {}};
}

}  // namespace kvadrix::machine
