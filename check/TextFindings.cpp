#include "TextFindings.h"

#include <algorithm>

namespace kvadrix::check {

namespace {

using words::Word;

// The word at `word.letter` as shown in a message: its letter and value, blanks trimmed.
std::string_view shown(std::string_view text, const Word& word) {
    std::size_t end = std::min(word.end, word.letter + 16);
    while (end > word.letter + 1 && text[end - 1] == ' ') --end;
    return text.substr(word.letter, end - word.letter);
}

// The number the conversion takes from a word: as written, 0 for none.
std::string_view takenNumber(std::string_view text, const Word& word) {
    std::string_view number = words::numberText(text, word);
    return number.empty() ? "0" : number;
}

}  // namespace

// ---- lines read as several blocks

void LineSplit::blockConverted(const BlockReport& block) {
    continues_ = block.line == previousLine_ && !previousEndedLine_;
    if (continues_ && !splitReported_) {
        sink_.add(block, Code::kLineSplit, {}, "строка длиннее ", kBlockLimitText,
                  " символов: ее продолжение читается как отдельный блок");
        splitReported_ = true;
    }
    if (!continues_) splitReported_ = false;
    previousLine_ = block.line;
    previousEndedLine_ = !block.text.empty() && block.text.back() == '\n';
}

// ---- the pass over the text

void TextFindings::blockConverted(const BlockReport& block) {
    if (!lines_.continues()) comments_.reset();  // a split line's comment goes on into its next block
    checkText(block);
    if (block.centreSet != CentreSet::kCarried) centreLine_ = block.line;
}

// One pass over the text: the words the conversion read, and what lies outside them.
void TextFindings::checkText(const BlockReport& block) {
    std::string_view text = block.text;
    Told told;
    words::BracketScanner brackets;
    for (std::size_t k = 0; k < text.size(); ++k) {
        char c = text[k];
        // Digits, blanks, signs and points are the most of a block; no word
        // begins at them, and they neither open nor close a comment.
        if (words::isValueChar(c)) continue;
        bool inComment = comments_.inComment(c);
        if (block.wordsTaken[k]) {
            checkWord(block, k, inComment, told);
            continue;
        }
        if (c == '\r' && k + 1 < text.size()) {
            if (!told.loneCr) {
                sink_.add(block, Code::kLoneCr, {int(k + 1)},
                          "возврат каретки (CR) без перевода строки: две строки читаются как один блок");
            }
            told.loneCr = true;
            continue;
        }
        if (inComment) continue;
        brackets.see(c);
        if (static_cast<unsigned char>(c) >= 0x80 || c == words::kParameterMark || c == words::kExpressionMark) {
            checkMark(block, k, told);
        } else if (!brackets.inside() && (words::isUpper(c) || words::isLower(c))) {
            checkLetter(block, k, told);
        }
    }
}

// A byte above 127, a parameter or an expression outside comments.
void TextFindings::checkMark(const BlockReport& block, std::size_t k, Told& told) {
    char c = block.text[k];
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
        if (!told.nonAscii) {
            constexpr char kHexDigits[] = "0123456789ABCDEF";
            const char hex[] = {'0', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 15]};
            sink_.add(block, Code::kNonAscii, {int(k + 1), double(byte)}, "байт ", std::string_view(hex, sizeof hex),
                      " вне комментария");
        }
        told.nonAscii = true;
        return;
    }
    bool parameter = c == words::kParameterMark;
    bool& seen = parameter ? told.parameter : told.expression;
    if (!seen) {
        const char* instead = words::findUnread(c)->instead;
        if (parameter) {
            sink_.add(block, Code::kUnreadWord, {int(k + 1)}, "параметр ", c, " не читается: ", instead);
        } else {
            sink_.add(block, Code::kUnreadWord, {int(k + 1)}, "выражение в квадратных скобках не вычисляется: ", instead);
        }
    }
    seen = true;
}

// A letter outside comments that no read word began: with a number, a word
// written in lower case, a second word of its letter, or a letter the
// conversion does not read.
void TextFindings::checkLetter(const BlockReport& block, std::size_t k, Told& told) {
    std::string_view text = block.text;
    char c = text[k];
    char upper = words::toUpper(c);
    bool lowerCase = c != upper && words::isReadLetter(upper);
    bool repeated = c == upper && words::isReadLetter(c) && upper != letterChar(Letter::kG);
    bool unread = !lowerCase && !repeated && words::isUpper(upper) && words::findUnread(upper) != nullptr;
    if (!lowerCase && !repeated && !unread) return;
    Word word = words::wordAt(text, k);
    if (!word.hasNumber()) return;
    if (lowerCase) {
        sink_.add(block, Code::kLowerCaseWord, {int(k + 1)}, "слово ", shown(text, word), " строчной буквой пропускается");
    } else if (repeated) {
        const LetterWord& first = block.read->word(Letter(words::kReadLetters.find(c)));
        if (first.present()) {
            sink_.add(block, Code::kRepeatedWord, {int(k + 1)}, "второе слово ", shown(text, word), " пропускается: взято ",
                      text[first.span.letter], takenNumber(text, first.span));
        }
    } else {
        unsigned bit = 1u << words::alphabetIndex(upper);
        if (told.unreadLetters & bit) return;
        told.unreadLetters |= bit;
        checkUnreadLetter(block, k, word);
    }
}

// A letter the conversion does not read; for R on an arc block, the centre
// the arc is cut about instead.
void TextFindings::checkUnreadLetter(const BlockReport& block, std::size_t k, const Word& word) {
    std::string_view text = block.text;
    char upper = words::toUpper(text[k]);
    std::string& message = sink_.start(block, Code::kUnreadWord, {int(k + 1)});
    append(message, "слово ", shown(text, word), " не читается: ");
    if (upper != words::kRadiusLetter || !block.arc) {
        append(message, words::findUnread(upper)->instead);
    } else if (block.centreSet == CentreSet::kBoth) {
        append(message, "центр дуги - I и J этого блока");
    } else if (centreLine_ == 0 && block.centreSet == CentreSet::kCarried) {
        append(message, "центр дуги - I0 J0, слов I и J еще не было");
    } else {
        append(message, "центр дуги - I/J, перенесенные из строки ", centreLine_);
    }
    sink_.tell();
}

// A word the conversion read: from a comment, without a number, a G code it reads past.
void TextFindings::checkWord(const BlockReport& block, std::size_t k, bool inComment, Told& told) {
    std::string_view text = block.text;
    const GWord* g = block.read->gWordAt(k);
    const Word& word = g != nullptr ? g->span : block.read->valueWordAt(k)->span;
    if (inComment) {
        wordInComment(block, word, g);
    } else if (word.valueMissing() && (g == nullptr || g->number == kUnwrittenGNumber)) {
        std::string& message = sink_.start(block, Code::kValueMissing, {int(k + 1)});
        append(message, "за буквой ", text[k], " нет числа: читается как ");
        if (g != nullptr) {
            append(message, "G0: блок становится позиционированием");
        } else {
            append(message, text[word.letter], takenNumber(text, word));
        }
        append(message, ", а не пропускается; впишите число или уберите букву");
        sink_.tell();
    } else if (g != nullptr && g->row->toldUnread &&
               std::find(told.codes.begin(), told.codes.end(), g->row) == told.codes.end()) {
        told.codes.push_back(g->row);
        Severity severity = g->row->hint == SeverityHint::kNote ? Severity::kNote : Severity::kWarning;
        sink_.add(block, Code::kUnreadCode, severity, {int(k + 1)}, "G", g->number, " не читается (",
                  gCodeMeaning(*g->row), ")");
    }
}

void TextFindings::wordInComment(const BlockReport& block, const Word& word, const GWord* g) {
    std::string_view text = block.text;
    At at{int(word.letter + 1)};
    if (g != nullptr && g->effect() == GEffect::kReadPast) {
        sink_.add(block, Code::kWordInComment, Severity::kNote, at, "код G", g->number,
                  " в комментарии читается, но ничего не меняет");
        return;
    }
    bool missing = word.valueMissing() && g == nullptr;
    std::string& message = sink_.start(block, Code::kWordInComment, missing ? Severity::kError : Severity::kWarning, at);
    append(message, "слово ", shown(text, word), " в комментарии читается: взято ");
    if (g != nullptr) {
        append(message, "G", g->number);
    } else {
        append(message, text[word.letter], takenNumber(text, word));
    }
    if (missing) append(message, " (за буквой нет числа)");
    append(message, "; буква, написанная строчной, не читается (так исправляет --fix, если перевод копии это подтверждает)");
    sink_.tell();
}

}  // namespace kvadrix::check
