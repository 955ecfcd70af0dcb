// A message made of a text of the catalogue (Texts.h) and the values it
// names: each %s replaced by the next value, as it is; numbers written as
// the shortest text that reads back as the same number ("2.5", "-40", "0.1").
#pragma once

#include <charconv>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kvadrix {

template <typename Values>
std::string filledText(std::string_view text, const Values& values) {
    std::string out;
    auto value = values.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && value != values.end()) {
            out += *value++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

inline std::string filledText(std::string_view text, std::initializer_list<std::string_view> values) {
    return filledText<std::initializer_list<std::string_view>>(text, values);
}

inline std::string shortestText(double value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace kvadrix
