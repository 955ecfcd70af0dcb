// The SVG picture of a cutter path in the XY plane.
//
// The drawing is one group flipped upside down (Y grows upwards, as on the
// machine), so every coordinate of the cutter path, the approximation points
// and the SURFACE/ circles is the number's text from the CLDATA file itself.
// Elements by id: `cutter-path` (every FROM/ and GOTO/ point in file order),
// `arc-points`, `circles`, `review` (the arcs that deserve a second look),
// `start`, `scale-bar`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "Arcs.h"
#include "Cldata.h"

namespace kvadrix::plot {

// The drawing's bounds.
struct Box {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;

    bool empty() const { return minX > maxX; }
    void add(double x, double y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

// What the picture shows, gathered as the records stream in. A point closer
// than half a pixel to the last one kept is left out of the path (and of the
// arc points), so what is kept grows with the path's length in pixels, not
// with the number of points. The pixel follows the drawing's bounds so far;
// when it has doubled, what is kept is thinned again, and no point left out
// is a pixel or more from the point kept before it.
class Picture final : public RecordSink {
public:
    Picture();  // readCldata or readCldataFile fill it
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    void tool(std::string_view name) override { toolName = std::string(name); }
    void feed() override {}
    void point(const PointRecord& point) override;
    void circle(const CircleRecord& circle) override;
    void finish() override;

    // A point or circle of the file, its numbers' texts in the picture's pool.
    struct Kept {
        double x = 0, y = 0;
        std::uint32_t at = 0;           // where its texts start in `pool`
        std::uint16_t lengths[2] = {};  // x, y
    };
    struct KeptCircle {
        double x = 0, y = 0, r = 0;
        std::uint32_t at = 0;
        std::uint16_t lengths[3] = {};  // x, y, r
    };
    struct Review {
        Arc arc;
        std::string centreX, centreY, radius;
        bool clockwise = false;
        int circleLine = 0;
        ArcPoint closing;
    };

    std::string toolName;
    std::string pool;
    std::vector<Kept> path, arcPoints;
    std::vector<KeptCircle> circles;
    std::vector<Review> review;  // the arcs that deserve a second look
    std::size_t pointCount = 0, arcCount = 0;
    Box points;                  // of every point read
    Box centres;                 // of every circle's centre
    double step = 0;             // the thinning step: half a pixel of the picture so far

    template <typename K>
    std::string_view textOf(const K& kept, int which) const {
        std::size_t at = kept.at;
        for (int i = 0; i < which; ++i) at += kept.lengths[i];
        return std::string_view(pool).substr(at, kept.lengths[which]);
    }

private:
    // Puts the texts in the pool for a Kept or KeptCircle.
    template <typename K>
    K keep(K kept, std::initializer_list<std::string_view> texts) {
        kept.at = std::uint32_t(pool.size());
        int i = 0;
        for (std::string_view text : texts) {
            kept.lengths[i++] = std::uint16_t(text.size());  // at most a line's length
            pool.append(text);
        }
        return kept;
    }
    template <typename K>
    bool standsApart(const std::vector<K>& kept, double x, double y) const;
    void rethin();

    ArcTracker tracker_;
    std::size_t circlesRead_ = 0;
    Review open_;           // the circle whose points the tracker tells apart
    bool lastKept_ = true;  // the last point read is the path's last
    double lastX_ = 0, lastY_ = 0;
    std::string lastXText_, lastYText_;
    double rethinAt_ = 0;   // the half pixel at which what is kept is thinned again
};

// The SVG picture. `name` is shown in the title: the file's name, as bytes.
std::string renderSvg(const Picture& picture, std::string_view name);
std::string renderSvg(std::string_view cldata, std::string_view name);  // throws FormatError
// Writes the picture to `file` as it goes; false when a write failed.
bool writeSvg(const Picture& picture, std::string_view name, std::FILE* file);

// Bytes as XML character data: readableText with the markup characters escaped.
std::string xmlText(std::string_view bytes);

}  // namespace kvadrix::plot
