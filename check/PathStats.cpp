/*
 * Adds up record counts, extent, path lengths and cutting time as records arrive; a block's start
 * only tells whether its moves are positioning. Cutting length gathers under the current feed and
 * becomes time when the next feed record or finish() closes it, so finish() must follow the last
 * record.
 */
#include "PathStats.h"

#include <algorithm>
#include <cmath>

namespace kvadrix::check {

void PathStats::typedRecordWritten(const Record& record) {
    switch (record.kind) {
        case Record::Kind::kGoto:
            ++stats_.gotoRecords;
            point(record.point);
            break;
        case Record::Kind::kFrom:
            ++stats_.fromRecords;
            point(record.point);
            break;
        case Record::Kind::kFeed:
            ++stats_.feedRecords;
            // Must run before feed_ changes, or the length already cut would be divided by the new
            // feed.
            endFeed();
            feed_ = record.feed;
            break;
        case Record::Kind::kSurface: ++stats_.surfaceRecords; break;
        case Record::Kind::kText: ++stats_.otherRecords; break;
    }
}

void PathStats::blockStarting(const BlockReport& block) { cutting_ = block.positioning != kRapidPosition; }

void PathStats::blockConverted(const BlockReport&) {
    ++stats_.blocks;
    cutting_ = true;
}

const Stats& PathStats::finish() {
    endFeed();
    return stats_;
}

void PathStats::point(const Position& p) {
    if (!stats_.hasExtent) {
        // Both bounds start at the first point, so the extent holds written points alone.
        stats_.minimum = stats_.maximum = p;
        stats_.hasExtent = true;
    } else {
        stats_.minimum = {std::min(stats_.minimum.x, p.x), std::min(stats_.minimum.y, p.y), std::min(stats_.minimum.z, p.z)};
        stats_.maximum = {std::max(stats_.maximum.x, p.x), std::max(stats_.maximum.y, p.y), std::max(stats_.maximum.z, p.z)};
    }
    if (hasLastPoint_) {
        double dx = p.x - lastPoint_.x, dy = p.y - lastPoint_.y, dz = p.z - lastPoint_.z;
        double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!cutting_) {
            stats_.positioningLength += length;
        } else {
            stats_.cuttingLength += length;
            lengthAtFeed_ += length;
        }
    }
    lastPoint_ = p;
    hasLastPoint_ = true;
}

// The cutting length at one feed, turned into time when the feed changes.
void PathStats::endFeed() {
    // A length of 50 at feed 100 adds 0.5 minutes; at feed 0 it goes to lengthWithoutFeed, which
    // also avoids dividing by zero.
    if (feed_ > 0) {
        stats_.cuttingMinutes += lengthAtFeed_ / feed_;
    } else {
        stats_.lengthWithoutFeed += lengthAtFeed_;
    }
    // Cleared so that a second call adds nothing twice.
    lengthAtFeed_ = 0;
}

}  // namespace kvadrix::check
