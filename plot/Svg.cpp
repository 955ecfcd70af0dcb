#include "Svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Text.h"
#include "Texts.h"

namespace kvadrix::plot {

namespace {

using namespace texts;

// The picture is this wide; its height follows the drawing.
constexpr double kWidthPixels = 900;
constexpr double kTitleBand = 44;   // pixels above the drawing
constexpr double kLegendBand = 56;  // pixels below it
constexpr double kFontPixels = 14;

constexpr const char* kPathColour = "#1f4e9c";
constexpr const char* kPointColour = "#0b2a5c";
constexpr const char* kCircleColour = "#b9c8da";
constexpr const char* kStartColour = "#2e8b57";
constexpr const char* kReviewColour = "#d62728";

void appendNumber(std::string& out, double value) {
    char buffer[64];
    // Twelve digits are far finer than any picture; the file's own numbers are copied as text.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
    out.append(buffer, result.ptr);
}

// Grows the box about its centre to at least `width` by `height`.
void widen(Box& box, double width, double height) {
    if (box.maxX - box.minX < width) {
        double middle = box.minX / 2 + box.maxX / 2;
        box.minX = middle - width / 2;
        box.maxX = middle + width / 2;
    }
    if (box.maxY - box.minY < height) {
        double middle = box.minY / 2 + box.maxY / 2;
        box.minY = middle - height / 2;
        box.maxY = middle + height / 2;
    }
}

// The picture's frame in drawing units and the size of one pixel.
struct Frame {
    double left = 0, top = 0, width = 0, height = 0, heightPixels = 0, pixel = 1;
};

// The frame of a drawing: its points' bounds (or its circles' centres when
// it has no point), grown to show the circles whole unless one is far larger
// than the path. Circles only ever widen it: a frame without them has a
// pixel no larger.
Frame frameOf(const Box& points, const Box& centres, const std::vector<Picture::KeptCircle>& circles) {
    Box box = points.empty() ? centres : points;
    if (box.empty()) box.add(0, 0);
    double extent = std::max({box.maxX - box.minX, box.maxY - box.minY, 10.0});
    for (const Picture::KeptCircle& c : circles) {
        if (c.r > extent) continue;
        box.add(c.x - c.r, c.y - c.r);
        box.add(c.x + c.r, c.y + c.r);
    }
    // No thinner than a third of its length, and never of no size at
    // all, even far out where 10 units are below the numbers' resolution.
    double magnitude = std::max({std::fabs(box.minX), std::fabs(box.maxX), std::fabs(box.minY), std::fabs(box.maxY)});
    double size = std::max({box.maxX - box.minX, box.maxY - box.minY, 10.0, magnitude * 1e-9});
    widen(box, size / 3, size / 3);
    double margin = size * 0.04;

    Frame frame;
    frame.width = box.maxX - box.minX + 2 * margin;
    frame.pixel = frame.width / kWidthPixels;
    frame.height = box.maxY - box.minY + 2 * margin + (kTitleBand + kLegendBand) * frame.pixel;
    frame.heightPixels = frame.height / frame.pixel;
    frame.left = box.minX - margin;
    frame.top = -(box.maxY + margin) - kTitleBand * frame.pixel;
    return frame;
}

// 1, 2 or 5 times a power of ten, at most `limit`.
double roundLength(double limit) {
    double power = std::pow(10.0, std::floor(std::log10(limit)));
    for (double factor : {5.0, 2.0, 1.0}) {
        if (factor * power <= limit) return factor * power;
    }
    return power;
}

class Writer {
public:
    // With `file`, the picture goes there in pieces as it is written.
    Writer(const Picture& picture, std::FILE* file) : picture_(picture), file_(file) {
        Frame frame = frameOf(picture.points, picture.centres, picture.circles);
        left_ = frame.left;
        top_ = frame.top;
        width_ = frame.width;
        height_ = frame.height;
        heightPixels_ = frame.heightPixels;
        pixel_ = frame.pixel;
    }

    std::string render(std::string_view name) {
        if (file_ == nullptr) {
            out_.reserve(200 + (picture_.path.size() + picture_.arcPoints.size()) * 32 + picture_.circles.size() * 80);
        }
        std::size_t review = picture_.review.size();

        out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
        appendNumber(out_, kWidthPixels);
        out_ += "\" height=\"";
        appendNumber(out_, std::round(heightPixels_));
        out_ += "\" viewBox=\"";
        numbers({left_, top_, width_, height_});
        out_ += "\">\n<title>";
        out_ += xmlText(name);
        out_ += "</title>\n<rect x=\"";
        appendNumber(out_, left_);
        out_ += "\" y=\"";
        appendNumber(out_, top_);
        out_ += "\" width=\"";
        appendNumber(out_, width_);
        out_ += "\" height=\"";
        appendNumber(out_, height_);
        out_ += "\" fill=\"white\"/>\n<g id=\"drawing\" transform=\"scale(1,-1)\" fill=\"none\">\n";
        circles();
        cutterPath();
        arcPoints();
        reviewMarks();
        startMark();
        out_ += "</g>\n";
        labels(name, review);
        scaleBar();
        legend(review);
        out_ += "</svg>\n";
        if (file_ != nullptr) flush(0);
        return std::move(out_);
    }

private:
    void numbers(std::initializer_list<double> values) {
        bool first = true;
        for (double v : values) {
            if (!first) out_ += ' ';
            appendNumber(out_, v);
            first = false;
        }
    }
    void pixels(double count) { appendNumber(out_, count * pixel_); }
    void text(const Picture::Kept& kept, int which) { out_ += picture_.textOf(kept, which); }
    void point(const Picture::Kept& p) {
        text(p, 0);
        out_ += ',';
        text(p, 1);
    }

    // The start of an element drawn in one colour: `<tag id="..." stroke="colour"
    // stroke-width="width` (in pixels), its attribute left open.
    void stroked(const char* tagAndId, const char* colour, double width) {
        out_ += tagAndId;
        out_ += " stroke=\"";
        out_ += colour;
        out_ += "\" stroke-width=\"";
        pixels(width);
    }

    // `<circle cx="..." cy="..." r="` for a circle of the file, its radius attribute left open.
    void circleOf(std::string_view x, std::string_view y, std::string_view r) {
        out_ += "<circle cx=\"";
        out_ += x;
        out_ += "\" cy=\"";
        out_ += y;
        out_ += "\" r=\"";
        out_ += r;
    }

    void circles() {
        stroked("<g id=\"circles\"", kCircleColour, 1);
        out_ += "\">\n";
        for (const Picture::KeptCircle& c : picture_.circles) {
            circleOf(picture_.textOf(c, 0), picture_.textOf(c, 1), picture_.textOf(c, 2));
            out_ += "\"/>\n";
            flush();
        }
        out_ += "</g>\n";
    }

    void cutterPath() {
        stroked("<path id=\"cutter-path\"", kPathColour, 1.6);
        out_ += "\" stroke-linejoin=\"round\" d=\"";
        for (std::size_t i = 0; i < picture_.path.size(); ++i) {
            out_ += i == 0 ? "M" : i == 1 ? " L" : " ";
            point(picture_.path[i]);
            flush();
        }
        out_ += "\"/>\n";
    }

    // A dot on every approximation point: a line of no length with round caps.
    void arcPoints() {
        stroked("<path id=\"arc-points\"", kPointColour, 4);
        out_ += "\" stroke-linecap=\"round\" d=\"";
        bool first = true;
        for (const Picture::Kept& p : picture_.arcPoints) {
            out_ += first ? "M" : " M";
            point(p);
            out_ += "h0";
            first = false;
            flush();
        }
        out_ += "\"/>\n";
    }

    void reviewMarks() {
        stroked("<g id=\"review\"", kReviewColour, 2);
        out_ += "\">\n";
        for (const Picture::Review& arc : picture_.review) {
            circleOf(arc.centreX, arc.centreY, arc.radius);
            out_ += "\" stroke-dasharray=\"";
            pixels(6);
            out_ += ' ';
            pixels(4);
            out_ += "\"/>\n";
            circleOf(arc.closing.xText, arc.closing.yText, "");
            pixels(9);
            out_ += "\"/>\n";
        }
        out_ += "</g>\n";
    }

    void startMark() {
        if (picture_.path.empty()) return;
        out_ += "<circle id=\"start\" cx=\"";
        text(picture_.path.front(), 0);
        out_ += "\" cy=\"";
        text(picture_.path.front(), 1);
        out_ += "\" r=\"";
        pixels(5);
        out_ += "\" fill=\"";
        out_ += kStartColour;
        out_ += "\"/>\n";
    }

    // Text outside the flipped drawing: a point (x, y) of the drawing is at (x, -y) here.
    void textAt(double x, double y, const char* colour, const std::string& content, const char* extra = "") {
        out_ += "<text x=\"";
        appendNumber(out_, x);
        out_ += "\" y=\"";
        appendNumber(out_, y);
        out_ += "\" fill=\"";
        out_ += colour;
        out_ += '"';
        out_ += extra;
        out_ += '>';
        out_ += content;
        out_ += "</text>\n";
    }

    // A label beside a point of the drawing, on its left near the right edge.
    void labelAt(double pointX, double pointY, double offsetPixels, const char* colour, const std::string& content) {
        double x = pointX, y = -pointY - offsetPixels * pixel_;
        if (x > left_ + width_ - 90 * pixel_) {
            textAt(x - offsetPixels * pixel_, y, colour, content, " text-anchor=\"end\"");
        } else {
            textAt(x + offsetPixels * pixel_, y, colour, content);
        }
    }

    void labels(std::string_view name, std::size_t review) {
        out_ += "<g id=\"labels\" font-family=\"sans-serif\" font-size=\"";
        pixels(kFontPixels);
        out_ += "\">\n";
        std::string title = filled(kPlotTitle, {xmlText(name), xmlText(picture_.toolName),
                                                std::to_string(picture_.pointCount), std::to_string(picture_.arcCount)});
        if (review > 0) title += filled(kPlotTitleReview, {std::to_string(review)});
        textAt(left_ + 16 * pixel_, top_ + 28 * pixel_, "black", title, " font-weight=\"bold\"");
        if (!picture_.path.empty()) {
            labelAt(picture_.path.front().x, picture_.path.front().y, 8, kStartColour, kPlotStart);
        }
        for (const Picture::Review& arc : picture_.review) {
            labelAt(arc.closing.x, arc.closing.y, 12, kReviewColour, filled(kPlotReviewLine, {std::to_string(arc.circleLine)}));
        }
        out_ += "</g>\n";
    }

    void scaleBar() {
        double length = roundLength(width_ / 5);
        double x = left_ + 16 * pixel_, y = top_ + height_ - 22 * pixel_;
        out_ += "<g id=\"scale-bar\" stroke=\"black\" stroke-width=\"";
        pixels(1.5);
        out_ += "\" font-family=\"sans-serif\" font-size=\"";
        pixels(kFontPixels);
        out_ += "\">\n<path fill=\"none\" d=\"M";
        numbers({x, y - 5 * pixel_});
        out_ += " L";
        numbers({x, y, x + length, y, x + length, y - 5 * pixel_});
        out_ += "\"/>\n";
        std::string label;
        appendNumber(label, length);
        out_ += "<text stroke=\"none\" x=\"";
        appendNumber(out_, x + length + 8 * pixel_);
        out_ += "\" y=\"";
        appendNumber(out_, y);
        out_ += "\">" + filled(kPlotScale, {label}) + "</text>\n</g>\n";
    }

    void legend(std::size_t review) {
        double x = left_ + width_ - 625 * pixel_, y = top_ + height_ - 22 * pixel_;
        out_ += "<g id=\"legend\" font-family=\"sans-serif\" font-size=\"";
        pixels(kFontPixels);
        out_ += "\" stroke-width=\"";
        pixels(1.6);
        out_ += "\">\n";
        auto item = [&](double at, const std::string& mark, const char* label) {
            out_ += mark;
            textAt(at + 24 * pixel_, y, "black", label, " stroke=\"none\"");
        };
        auto line = [&](double at, const char* colour, double widthPixels, const char* extra) {
            std::string mark = "<path fill=\"none\" stroke=\"";
            mark += colour;
            mark += "\" stroke-width=\"";
            appendNumber(mark, widthPixels * pixel_);
            mark += "\" d=\"M";
            appendNumber(mark, at);
            mark += ' ';
            appendNumber(mark, y - 5 * pixel_);
            mark += " h";
            appendNumber(mark, 16 * pixel_);
            mark += '"';
            mark += extra;
            mark += "/>\n";
            return mark;
        };
        auto dot = [&](double at, const char* colour, double radiusPixels, bool filled) {
            std::string mark = "<circle cx=\"";
            appendNumber(mark, at + 8 * pixel_);
            mark += "\" cy=\"";
            appendNumber(mark, y - 5 * pixel_);
            mark += "\" r=\"";
            appendNumber(mark, radiusPixels * pixel_);
            mark += filled ? "\" fill=\"" : "\" fill=\"none\" stroke=\"";
            mark += colour;
            mark += "\"/>\n";
            return mark;
        };
        item(x, line(x, kPathColour, 1.6, ""), kPlotLegendPath);
        item(x + 70 * pixel_, dot(x + 70 * pixel_, kPointColour, 2.5, true), kPlotLegendArcPoints);
        item(x + 180 * pixel_, line(x + 180 * pixel_, kCircleColour, 1, ""), kPlotLegendCircles);
        item(x + 385 * pixel_, dot(x + 385 * pixel_, kStartColour, 5, true), kPlotStart);
        std::string reviewLabel = filled(kPlotLegendReview, {std::to_string(review)});
        item(x + 470 * pixel_, dot(x + 470 * pixel_, kReviewColour, 6, false), reviewLabel.c_str());
        out_ += "</g>\n";
    }

    const Picture& picture_;
    // Hands what is written so far to the file once there is more than `above` of it.
    void flush(std::size_t above = std::size_t(1) << 20) {
        if (file_ == nullptr || out_.size() <= above) return;
        if (std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size()) failed_ = true;
        out_.clear();
    }

    std::FILE* file_;
    std::string out_;

public:
    bool failed_ = false;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0, heightPixels_ = 0, pixel_ = 1;
};

}  // namespace

std::string xmlText(std::string_view bytes) {
    std::string text;
    for (char c : readableText(bytes)) {
        switch (c) {
            case '&': text += "&amp;"; break;
            case '<': text += "&lt;"; break;
            case '>': text += "&gt;"; break;
            case '"': text += "&quot;"; break;
            default: text += c; break;
        }
    }
    return text;
}

Picture::Picture() {
    tracker_.onArc = [this](const Arc& arc, const std::vector<ArcPoint>& points) {
        ++arcCount;
        for (std::size_t i = 0; i < arc.pointCount; ++i) {
            const ArcPoint& p = points[i];
            if (standsApart(arcPoints, p.x, p.y)) arcPoints.push_back(keep(Kept{p.x, p.y}, {p.xText, p.yText}));
        }
        if (arc.deservesLook()) {
            Review marked = open_;
            marked.arc = arc;
            marked.closing = points[arc.pointCount];
            review.push_back(std::move(marked));
        }
    };
}

// Whether a point at x, y is a pixel or more from the last one kept.
template <typename K>
bool Picture::standsApart(const std::vector<K>& kept, double x, double y) const {
    return kept.empty() || !(std::hypot(x - kept.back().x, y - kept.back().y) < step);
}

void Picture::point(const PointRecord& p) {
    points.add(p.x.value, p.y.value);
    tracker_.point(pointCount++, p);
    // Half a pixel: a point left out, then the point it was near left out
    // when what is kept is thinned again, and so on, are still less than a
    // pixel from the point kept before them (half + a quarter + ...).
    double pixel = frameOf(points, centres, {}).pixel;
    if (pixel / 2 >= rethinAt_) {
        step = pixel / 2;
        rethin();
        rethinAt_ = pixel;
    }
    lastKept_ = standsApart(path, p.x.value, p.y.value);
    if (lastKept_) {
        path.push_back(keep(Kept{p.x.value, p.y.value}, {p.x.text, p.y.text}));
    } else {
        lastX_ = p.x.value;
        lastY_ = p.y.value;
        lastXText_ = p.x.text;
        lastYText_ = p.y.text;
    }
}

void Picture::circle(const CircleRecord& c) {
    tracker_.circle(circlesRead_++, c.centreX.value, c.centreY.value, c.radius.value,
                    c.clockwise);
    open_ = Review{};
    open_.centreX = std::string(c.centreX.text);
    open_.centreY = std::string(c.centreY.text);
    open_.radius = std::string(c.radius.text);
    open_.clockwise = c.clockwise;
    open_.circleLine = c.line;
    centres.add(c.centreX.value, c.centreY.value);
    // The quarters of one circle come one after the other: drawn once.
    if (!circles.empty() && textOf(circles.back(), 0) == c.centreX.text && textOf(circles.back(), 1) == c.centreY.text &&
        textOf(circles.back(), 2) == c.radius.text) {
        return;
    }
    circles.push_back(keep(KeptCircle{c.centreX.value, c.centreY.value, c.radius.value}, {c.centreX.text, c.centreY.text, c.radius.text}));
}

void Picture::finish() {
    tracker_.finish();
    // The path ends where the file's last point is, kept or not.
    if (!lastKept_) path.push_back(keep(Kept{lastX_, lastY_}, {lastXText_, lastYText_}));
}

// Thins what is kept with the present step, its texts moved to a new pool.
void Picture::rethin() {
    std::string old = std::move(pool);
    pool.clear();
    auto again = [&](auto& kept, bool thin) {
        auto before = std::move(kept);
        kept.clear();
        for (std::size_t i = 0; i < before.size(); ++i) {
            auto moved = before[i];
            bool end = i + 1 == before.size() && &kept == static_cast<void*>(&path);  // the path keeps its end
            if (thin && !end && !standsApart(kept, moved.x, moved.y)) continue;
            std::size_t length = 0;
            for (std::uint16_t l : moved.lengths) length += l;
            moved.at = std::uint32_t(pool.size());
            pool.append(old, before[i].at, length);
            kept.push_back(moved);
        }
    };
    again(path, true);
    again(arcPoints, true);
    again(circles, false);
}

std::string renderSvg(const Picture& picture, std::string_view name) { return Writer(picture, nullptr).render(name); }

bool writeSvg(const Picture& picture, std::string_view name, std::FILE* file) {
    Writer writer(picture, file);
    writer.render(name);
    return !writer.failed_ && std::fflush(file) == 0 && !std::ferror(file);
}

std::string renderSvg(std::string_view cldata, std::string_view name) {
    Picture picture;
    readCldata(cldata, picture);
    return renderSvg(picture, name);
}

}  // namespace kvadrix::plot
