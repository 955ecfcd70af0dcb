#include "Svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "Text.h"

namespace kvadrix::plot {

namespace {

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
    // Grows the box about its centre to at least `width` by `height`.
    void widen(double width, double height) {
        if (maxX - minX < width) {
            double middle = minX / 2 + maxX / 2;
            minX = middle - width / 2;
            maxX = middle + width / 2;
        }
        if (maxY - minY < height) {
            double middle = minY / 2 + maxY / 2;
            minY = middle - height / 2;
            maxY = middle + height / 2;
        }
    }
};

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
    Writer(const Cldata& data, const std::vector<Arc>& arcs) : data_(data), arcs_(arcs) { frame(); }

    std::string render(std::string_view name) {
        out_.reserve(200 + data_.points.size() * 32 + data_.circles.size() * 80);
        std::size_t review = std::count_if(arcs_.begin(), arcs_.end(), [&](const Arc& a) { return a.deservesLook(data_); });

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
        return std::move(out_);
    }

private:
    // The drawing's bounds, the picture's frame and the size of one pixel in drawing units.
    void frame() {
        Box box;
        for (const Point& p : data_.points) box.add(p.x.value, p.y.value);
        if (box.empty()) {
            for (const Circle& c : data_.circles) box.add(c.centreX.value, c.centreY.value);
        }
        if (box.empty()) box.add(0, 0);
        // Circles are shown whole unless one is far larger than the path.
        double extent = std::max({box.maxX - box.minX, box.maxY - box.minY, 10.0});
        for (const Circle& c : data_.circles) {
            double r = c.radius.value;
            if (r > extent) continue;
            box.add(c.centreX.value - r, c.centreY.value - r);
            box.add(c.centreX.value + r, c.centreY.value + r);
        }
        // No thinner than a third of its length, and never of no size at
        // all, even far out where 10 units are below the numbers' resolution.
        double magnitude = std::max({std::fabs(box.minX), std::fabs(box.maxX), std::fabs(box.minY), std::fabs(box.maxY)});
        double size = std::max({box.maxX - box.minX, box.maxY - box.minY, 10.0, magnitude * 1e-9});
        box.widen(size / 3, size / 3);
        double margin = size * 0.04;

        width_ = box.maxX - box.minX + 2 * margin;
        pixel_ = width_ / kWidthPixels;
        height_ = box.maxY - box.minY + 2 * margin + (kTitleBand + kLegendBand) * pixel_;
        heightPixels_ = height_ / pixel_;
        left_ = box.minX - margin;
        top_ = -(box.maxY + margin) - kTitleBand * pixel_;
    }

    void numbers(std::initializer_list<double> values) {
        bool first = true;
        for (double v : values) {
            if (!first) out_ += ' ';
            appendNumber(out_, v);
            first = false;
        }
    }
    void pixels(double count) { appendNumber(out_, count * pixel_); }
    void text(const Number& n) { out_ += data_.textOf(n); }
    void point(const Point& p) {
        text(p.x);
        out_ += ',';
        text(p.y);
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
    void circleOf(const Circle& c) {
        out_ += "<circle cx=\"";
        text(c.centreX);
        out_ += "\" cy=\"";
        text(c.centreY);
        out_ += "\" r=\"";
        text(c.radius);
    }

    void circles() {
        stroked("<g id=\"circles\"", kCircleColour, 1);
        out_ += "\">\n";
        for (const Circle& c : data_.circles) {
            circleOf(c);
            out_ += "\"/>\n";
        }
        out_ += "</g>\n";
    }

    void cutterPath() {
        stroked("<path id=\"cutter-path\"", kPathColour, 1.6);
        out_ += "\" stroke-linejoin=\"round\" d=\"";
        for (std::size_t i = 0; i < data_.points.size(); ++i) {
            out_ += i == 0 ? "M" : i == 1 ? " L" : " ";
            point(data_.points[i]);
        }
        out_ += "\"/>\n";
    }

    // A dot on every approximation point: a line of no length with round caps.
    void arcPoints() {
        stroked("<path id=\"arc-points\"", kPointColour, 4);
        out_ += "\" stroke-linecap=\"round\" d=\"";
        bool first = true;
        for (const Arc& arc : arcs_) {
            for (std::size_t i = arc.firstPoint; i < arc.firstPoint + arc.pointCount; ++i) {
                out_ += first ? "M" : " M";
                point(data_.points[i]);
                out_ += "h0";
                first = false;
            }
        }
        out_ += "\"/>\n";
    }

    void reviewMarks() {
        stroked("<g id=\"review\"", kReviewColour, 2);
        out_ += "\">\n";
        for (const Arc& arc : arcs_) {
            if (!arc.deservesLook(data_)) continue;
            circleOf(data_.circles[arc.circle]);
            out_ += "\" stroke-dasharray=\"";
            pixels(6);
            out_ += ' ';
            pixels(4);
            out_ += "\"/>\n<circle cx=\"";
            text(data_.points[arc.closing].x);
            out_ += "\" cy=\"";
            text(data_.points[arc.closing].y);
            out_ += "\" r=\"";
            pixels(9);
            out_ += "\"/>\n";
        }
        out_ += "</g>\n";
    }

    void startMark() {
        if (data_.points.empty()) return;
        out_ += "<circle id=\"start\" cx=\"";
        text(data_.points.front().x);
        out_ += "\" cy=\"";
        text(data_.points.front().y);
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
    void labelAt(const Point& p, double offsetPixels, const char* colour, const std::string& content) {
        double x = p.x.value, y = -p.y.value - offsetPixels * pixel_;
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
        std::string title = xmlText(name) + " \xE2\x80\x94 tool " + xmlText(data_.tool) + " \xE2\x80\x94 " +
                            std::to_string(data_.points.size()) + " points, " + std::to_string(arcs_.size()) + " arcs";
        if (review > 0) title += ", " + std::to_string(review) + " to review";
        textAt(left_ + 16 * pixel_, top_ + 28 * pixel_, "black", title, " font-weight=\"bold\"");
        if (!data_.points.empty()) {
            labelAt(data_.points.front(), 8, kStartColour, "start");
        }
        for (const Arc& arc : arcs_) {
            if (!arc.deservesLook(data_)) continue;
            labelAt(data_.points[arc.closing], 12, kReviewColour, "line " + std::to_string(data_.circles[arc.circle].line));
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
        out_ += "\">" + label + " mm</text>\n</g>\n";
    }

    void legend(std::size_t review) {
        double x = left_ + width_ - 560 * pixel_, y = top_ + height_ - 22 * pixel_;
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
        item(x, line(x, kPathColour, 1.6, ""), "path");
        item(x + 80 * pixel_, dot(x + 80 * pixel_, kPointColour, 2.5, true), "arc points");
        item(x + 190 * pixel_, line(x + 190 * pixel_, kCircleColour, 1, ""), "SURFACE/ circles");
        item(x + 340 * pixel_, dot(x + 340 * pixel_, kStartColour, 5, true), "start");
        std::string reviewLabel = "to review (" + std::to_string(review) + ")";
        item(x + 410 * pixel_, dot(x + 410 * pixel_, kReviewColour, 6, false), reviewLabel.c_str());
        out_ += "</g>\n";
    }

    const Cldata& data_;
    const std::vector<Arc>& arcs_;
    std::string out_;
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

std::string renderSvg(const Cldata& data, const std::vector<Arc>& arcs, std::string_view name) {
    return Writer(data, arcs).render(name);
}

}  // namespace kvadrix::plot
