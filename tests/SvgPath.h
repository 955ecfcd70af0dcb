// Reading back what a picture and a CLDATA file say, with nothing of
// kvadrix-plot's own code: the points of a path element, and the FROM/ and
// GOTO/ points of a CLDATA text, both as the number texts they are written
// with; and whether the one is the other thinned to the picture's pixels.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

// The picture's path is the file's points in order, each one left out lying
// within a pixel of the point kept before it; the first and the last are kept.
inline void expectThinnedPath(const std::vector<PointText>& file, const std::string& svg) {
    std::vector<PointText> path = pathPoints(svg, "cutter-path");
    if (file.empty()) {
        EXPECT_TRUE(path.empty());
        return;
    }
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(file.front(), path.front());
    EXPECT_EQ(file.back(), path.back());
    std::size_t box = svg.find("viewBox=\"");
    double width = 0;
    ASSERT_EQ(1, std::sscanf(svg.c_str() + box, "viewBox=\"%*f %*f %lf", &width));
    double pixel = width / 900;
    std::size_t kept = 0;
    for (std::size_t i = 1; i < file.size(); ++i) {
        if (kept + 1 < path.size() && file[i] == path[kept + 1]) {
            ++kept;
            continue;
        }
        double dx = std::stod(file[i].first) - std::stod(path[kept].first);
        double dy = std::stod(file[i].second) - std::stod(path[kept].second);
        EXPECT_LT(std::hypot(dx, dy), pixel * 1.0001) << "point " << i << " left out, a pixel is " << pixel;
    }
    EXPECT_EQ(path.size() - 1, kept) << "the path is not the file's points in order";
}

}  // namespace kvadrix::test
