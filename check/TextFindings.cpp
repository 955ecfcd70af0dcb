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

// A sign after a read letter that starts no number, so that the word is not read at all.
const char* dropSignName(char c) {
    switch (c) {
        case '=': return "знак =";
        case '\t': return "табуляция";
        case '(': return "скобка (";
        case ',': return "запятая";
        default: return nullptr;
    }
}

// How bad a G code read past is in this block: where the block holds
// coordinates, a code that moves elsewhere otherwise is an error.
Severity codeSeverity(const GCodeRow& row, const BlockReport& block) {
    bool coordinates = block.read->x().present() || block.read->y().present() || block.read->z().present();
    if (row.movesWhereItShouldNot && coordinates) return Severity::kError;
    switch (row.hint) {
        case SeverityHint::kError: return Severity::kError;
        case SeverityHint::kWarning: return Severity::kWarning;
        case SeverityHint::kNote: break;
    }
    return Severity::kNote;
}

// Whether a read letter stands right before a parameter or an expression
// (blanks between them), so that its word loses the value meant for it.
bool letterLosesItsValue(std::string_view text) {
    words::CommentScanner comments;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (comments.inComment(text[k])) continue;
        if (text[k] != words::kParameterMark && text[k] != words::kExpressionMark) continue;
        std::size_t before = k;
        while (before > 0 && text[before - 1] == ' ') --before;
        if (before > 0 && words::isReadLetter(text[before - 1])) return true;
    }
    return false;
}

// The subprogram words M98 (a call) and M99 (its end); 0 for any other.
int subprogramCode(std::string_view text, const Word& word) {
    int number = words::integerNumber(text, word, -1);
    return number == words::kSubprogramCall || number == words::kSubprogramEnd ? number : 0;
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
    checkPastNul(block);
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

// Words after a NUL byte: the block ends at it, so they are never read.
void TextFindings::checkPastNul(const BlockReport& block) {
    if (block.bytes.size() <= block.text.size()) return;
    std::string_view past = block.bytes.substr(block.text.size() + 1);
    // The NUL is past the block's text: the finding is about the whole block.
    std::string& message = sink_.start(block, Code::kWordDropped, {});
    append(message, "байт NUL обрывает блок: слова после него не читаются:");
    int words = 0;
    for (std::size_t k = 0; k < past.size(); ++k) {
        if (!words::isReadLetter(past[k])) continue;
        Word word = words::wordAt(past, k);
        if (!word.hasNumber()) continue;
        append(message, " ", shown(past, word));
        ++words;
    }
    if (words > 0) sink_.tell();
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
        // Harmless where no word of the block was to take its value.
        Severity severity = letterLosesItsValue(block.text) ? Severity::kWarning : Severity::kNote;
        const char* instead = words::findUnread(c)->instead;
        if (parameter) {
            sink_.add(block, Code::kUnreadWord, severity, {int(k + 1)}, "параметр ", c, " не читается: ", instead);
        } else {
            sink_.add(block, Code::kUnreadWord, severity, {int(k + 1)}, "выражение в квадратных скобках не вычисляется: ",
                      instead);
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
    if (c == upper && words::isReadLetter(c) && k + 1 < text.size() && dropSignName(text[k + 1]) != nullptr) {
        checkDropped(block, k);
        return;
    }
    bool unread = !lowerCase && !repeated && words::isUpper(upper) && words::findUnread(upper) != nullptr;
    bool subprogram = c == words::kMiscLetter;
    if (!lowerCase && !repeated && !unread && !subprogram) return;
    Word word = words::wordAt(text, k);
    if (!word.hasNumber()) return;
    if (subprogram) {
        if (int code = subprogramCode(text, word); code != 0) {
            sink_.add(block, Code::kUnreadWord, {int(k + 1)}, "слово ", shown(text, word), " не читается: ",
                      code == words::kSubprogramCall ? "подпрограмма не вызывается, ее ходы не выводятся"
                                 : "возврата из подпрограммы нет, блоки читаются подряд");
        }
        return;
    }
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

// A read letter before a sign that starts no number: the conversion does not
// read the word, and the letter keeps the value it had.
void TextFindings::checkDropped(const BlockReport& block, std::size_t k) {
    std::string_view text = block.text;
    char c = text[k];
    bool gLetter = c == letterChar(Letter::kG);
    // A second word of its letter is passed over anyway.
    if (!gLetter && block.read->word(Letter(words::kReadLetters.find(c))).present()) return;
    std::string& message = sink_.start(block, Code::kWordDropped, {int(k + 1)});
    append(message, "за буквой ", c, " стоит ", dropSignName(text[k + 1]), ": слово не читается, ");
    if (gLetter) {
        append(message, "код G не действует");
    } else {
        append(message, c, " остается прежним");
    }
    sink_.tell();
}

// A letter the conversion does not read; for R on an arc block, the centre
// the arc is cut about instead.
void TextFindings::checkUnreadLetter(const BlockReport& block, std::size_t k, const Word& word) {
    std::string_view text = block.text;
    char upper = words::toUpper(text[k]);
    if (upper == words::kTurnsLetter && block.arc) {
        // The turns of an arc elsewhere: one turn is what is written.
        bool turns = words::integerNumber(text, word) > 1;
        sink_.add(block, Code::kUnreadWord, turns ? Severity::kError : Severity::kNote, {int(k + 1)}, "слово ",
                  shown(text, word), " не читается: ",
                  turns ? "витки дуги не выполняются, дуга выводится один раз" : "дуга и так выводится один раз");
        return;
    }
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
    } else if (g != nullptr) {
        checkCode(block, k, *g, told);
    }
}

// A G code the conversion reads past, or reads as another code than the one
// written (G90.1 as G90): what it means to a program and what the machines
// do instead, from the core's table.
void TextFindings::checkCode(const BlockReport& block, std::size_t k, const GWord& g, Told& told) {
    const GCodeRow* written = g.ownNumber() && g.written.decimal >= 0 ? findGCode(g.written) : nullptr;
    const GCodeRow* row = written != nullptr ? written : g.row;
    bool readAsAnother = written != nullptr && g.effect() != GEffect::kReadPast;
    if (*row->elsewhere == '\0' || (!readAsAnother && g.effect() != GEffect::kReadPast)) return;
    if (std::find(told.codes.begin(), told.codes.end(), row) != told.codes.end()) return;
    told.codes.push_back(row);
    std::string_view text = block.text;
    std::string& message = sink_.start(block, Code::kUnreadCode, codeSeverity(*row, block), {int(k + 1)});
    append(message, shown(text, g.span));
    if (readAsAnother) {
        append(message, " читается как G", g.number, " (");
    } else {
        append(message, " не читается (");
    }
    append(message, gCodeMeaning(*row), ")");
    sink_.tell();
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
