// Reading back what a picture and a CLDATA file say, with nothing of
// kvadrix-plot's own code: the points of a path element, and the FROM/ and
// GOTO/ points of a CLDATA text, both as the number texts they are written with.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kvadrix::test {

using PointText = std::pair<std::string, std::string>;

// The points of the path element with this id ("M x,y L x,y x,y ..." or
// "Mx,yh0 Mx,yh0 ..."); empty when there is no such element.
inline std::vector<PointText> pathPoints(const std::string& svg, const std::string& id) {
    std::vector<PointText> points;
    std::size_t element = svg.find("id=\"" + id + "\"");
    if (element == std::string::npos) return points;
    std::size_t start = svg.find(" d=\"", element);
    if (start == std::string::npos || start > svg.find("/>", element)) return points;
    start += 4;
    std::istringstream words(svg.substr(start, svg.find('"', start) - start));
    for (std::string word; words >> word;) {
        if (word == "L") continue;
        if (word.front() == 'M' || word.front() == 'L') word.erase(0, 1);
        if (word.size() > 2 && word.ends_with("h0")) word.resize(word.size() - 2);
        std::size_t comma = word.find(',');
        points.emplace_back(word.substr(0, comma), comma == std::string::npos ? "" : word.substr(comma + 1));
    }
    return points;
}

// The X and Y texts of every FROM/ and GOTO/ record, in file order.
inline std::vector<PointText> cldataPoints(const std::string& cldata) {
    std::vector<PointText> points;
    std::istringstream lines(cldata);
    for (std::string line; std::getline(lines, line);) {
        std::size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos) continue;
        line.erase(0, at);
        if (!line.starts_with("FROM/") && !line.starts_with("GOTO/")) continue;
        std::size_t first = line.find(',');
        std::size_t second = line.find(',', first + 1);
        points.emplace_back(line.substr(5, first - 5), line.substr(first + 1, second - first - 1));
    }
    return points;
}

}  // namespace kvadrix::test
