/*
 * Watches a conversion and reports a move that starts elsewhere because a move to the origin was
 * skipped, and cutting without a feed above 0. Records only update the state; the checks wait
 * until the block is converted, so a feed written after a point of the same block still counts.
 * The skipped line and the feed carry over between blocks.
 */
#include "MoveFindings.h"

namespace kvadrix::check {

void MoveFindings::typedRecordWritten(const Record& record) {
    if (record.kind == Record::Kind::kGoto) {
        blockCuts_ = blockCuts_ || cutting_;
    } else if (record.kind == Record::Kind::kFeed) {
        feed_ = record.feed;
        anyFeed_ = true;
        // Even a repeated feed of 0 allows one new finding.
        feedReported_ = false;
    }
}

void MoveFindings::blockStarting(const BlockReport& block) {
    cutting_ = block.positioning != kRapidPosition;
    blockCuts_ = false;
}

void MoveFindings::blockConverted(const BlockReport& block) {
    cutting_ = true;
    checkOrigin(block);
    checkFeed(block);
}

// A skipped move to the origin shows in the next move, which starts where the skipped one did.
void MoveFindings::checkOrigin(const BlockReport& block) {
    const Position& s = block.start;
    // A skip that starts at X0 Y0 Z0 changes no path. The first skipped line is kept until a move
    // reports it.
    if (block.originSkipped && (s.x != 0 || s.y != 0 || s.z != 0) && skippedOriginLine_ == 0) {
        skippedOriginLine_ = block.line;
    } else if (block.moved && skippedOriginLine_ != 0) {
        sink_.add(block, Code::kOriginSkip, {}, "ход идет из X", Fixed{s.x}, " Y", Fixed{s.y}, " Z", Fixed{s.z},
                  " по диагонали, которой в программе нет: на станке 1 ход G0/G90 в X0 Y0 Z0 в строке ",
                  skippedOriginLine_, " пропускается; задайте тот ход через G1");
        skippedOriginLine_ = 0;
    }
}

void MoveFindings::checkFeed(const BlockReport& block) {
    if (!blockCuts_ || feed_ > 0 || feedReported_) return;
    feedReported_ = true;
    sink_.add(block, Code::kNoFeed, {columnOf(block.read->f().span)},
              anyFeed_ ? "рабочий ход с подачей 0: задайте F больше 0"
                       : "рабочий ход без подачи: до этой строки нет ни одного слова F");
}

}  // namespace kvadrix::check
