#include "Report.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kvadrix::check {

namespace {

// Code points of the bytes 0x80 to 0xFF in code page 866.
constexpr char16_t kCodePage866[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

void appendUtf8(std::string& out, unsigned codePoint) {
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

bool isUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > bytes.size() || (length > 1 && lead < 0xC2)) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

std::string fixed(double value, int decimals) {
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A figure to 0.001, as a JSON number (null when it is not finite).
nlohmann::ordered_json figure(double value) {
    if (!std::isfinite(value)) return nullptr;
    return std::round(value * 1000) / 1000;
}

nlohmann::ordered_json position(const Position& p) { return {figure(p.x), figure(p.y), figure(p.z)}; }

}  // namespace

std::string textAsUtf8(std::string_view bytes) {
    if (isUtf8(bytes)) return std::string(bytes);
    std::string out;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        appendUtf8(out, byte < 0x80 ? byte : kCodePage866[byte - 0x80]);
    }
    return out;
}

std::string warningLine(const Finding& finding) {
    return ":" + std::to_string(finding.line) + ": warning: " + finding.text + " [" + codeName(finding.code) + "]\n";
}

nlohmann::ordered_json arcJson(const ArcCheck& arc) {
    return {
        {"start", position(arc.start)},
        {"end", position(arc.end)},
        {"centre", {figure(arc.centreX), figure(arc.centreY)}},
        {"startRadius", figure(arc.startRadius)},
        {"endRadius", figure(arc.endRadius)},
        {"direction", arc.clockwise ? "G2" : "G3"},
        {"sweepDegrees", figure(arc.sweep * 180 / 3.141592653589793)},
        {"refused", arc.refused},
        {"points", arc.points},
        {"deviation", arc.deviationKnown ? figure(arc.deviation) : nlohmann::ordered_json(nullptr)},
    };
}

nlohmann::ordered_json findingJson(std::string_view file, const Finding& finding) {
    nlohmann::ordered_json json = {
        {"file", textAsUtf8(file)},
        {"line", finding.line},
        {"column", finding.column},
        {"code", codeName(finding.code)},
        {"text", finding.text},
        {"block", textAsUtf8(finding.block)},
        {"value", figure(finding.value)},
    };
    if (finding.arc) json["arc"] = arcJson(*finding.arc);
    return json;
}

nlohmann::ordered_json statsJson(const Stats& stats) {
    nlohmann::ordered_json json = {
        {"blocks", stats.blocks},
        {"records", {{"FEDRAT", stats.feedRecords}, {"FROM", stats.fromRecords}, {"GOTO", stats.gotoRecords},
                     {"SURFACE", stats.surfaceRecords}, {"other", stats.otherRecords}}},
        {"cuttingLength", figure(stats.cuttingLength)},
        {"positioningLength", figure(stats.positioningLength)},
        {"cuttingMinutes", figure(stats.cuttingMinutes)},
        {"lengthWithoutFeed", figure(stats.lengthWithoutFeed)},
    };
    if (stats.hasExtent) {
        json["minimum"] = position(stats.minimum);
        json["maximum"] = position(stats.maximum);
    } else {
        json["minimum"] = json["maximum"] = nullptr;
    }
    return json;
}

std::string statsText(std::string_view file, const Stats& stats) {
    std::string name(file), out;
    out += name + ": блоков " + std::to_string(stats.blocks) + "; записей FEDRAT/ " + std::to_string(stats.feedRecords) +
           ", FROM/ " + std::to_string(stats.fromRecords) + ", GOTO/ " + std::to_string(stats.gotoRecords) +
           ", SURFACE/ " + std::to_string(stats.surfaceRecords) + "\n";
    if (stats.hasExtent) {
        out += name + ": X от " + fixed(stats.minimum.x, 3) + " до " + fixed(stats.maximum.x, 3) + ", Y от " +
               fixed(stats.minimum.y, 3) + " до " + fixed(stats.maximum.y, 3) + ", Z от " + fixed(stats.minimum.z, 3) +
               " до " + fixed(stats.maximum.z, 3) + "\n";
    } else {
        out += name + ": точек нет\n";
    }
    out += name + ": рабочие ходы " + fixed(stats.cuttingLength, 3) + ", время " + fixed(stats.cuttingMinutes, 2) +
           " мин";
    if (stats.lengthWithoutFeed > 0) out += " (из них " + fixed(stats.lengthWithoutFeed, 3) + " без подачи F)";
    out += "; позиционирование (G0, G90) " + fixed(stats.positioningLength, 3) + "\n";
    return out;
}

}  // namespace kvadrix::check
