#include "pattern_syntax.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "components/core/sysutils.h"

namespace {

using Node = std::unique_ptr<TPatternNode>;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

TByteSet DigitSet()
{
    TByteSet s;
    s.AddRange('0', '9');
    return s;
}

TByteSet WordSet()
{
    TByteSet s;
    s.AddRange('A', 'Z');
    s.AddRange('a', 'z');
    s.AddRange('0', '9');
    s.Add('_');
    return s;
}

TByteSet BlankSet()
{
    TByteSet s;
    for (char c : {' ', '\t', '\r', '\n', '\v', '\f'}) s.Add(static_cast<uint8_t>(c));
    return s;
}

// '.': anything but the two line terminators a byte can be.
TByteSet AnySet()
{
    TByteSet s;
    s.Add('\r');
    s.Add('\n');
    s.Invert();
    return s;
}

TByteSet OneByte(uint8_t b)
{
    TByteSet s;
    s.Add(b);
    return s;
}

// A node is complete once its children are in place: its size follows.
Node Complete(Node node)
{
    node->Size = PatternNodeProgramSize(*node);
    return node;
}

Node MakeNode(TPatternNodeKind kind)
{
    auto node = std::make_unique<TPatternNode>();
    node->Kind = kind;
    node->Nullable =
        kind == TPatternNodeKind::Empty || kind == TPatternNodeKind::Start || kind == TPatternNodeKind::End;
    node->Size = 1; // a leaf's; Complete works it out for the others
    return node;
}

Node MakeBytes(const TByteSet& set)
{
    Node node = MakeNode(TPatternNodeKind::Bytes);
    node->Set = set;
    return node;
}

size_t SaturatingAdd(size_t a, size_t b)
{
    return a + b < a ? SIZE_MAX : a + b;
}

size_t SaturatingMul(size_t a, size_t b)
{
    if (a != 0 && b > SIZE_MAX / a) return SIZE_MAX;
    return a * b;
}

// A recursive-descent parser over the pattern's text. Errors leave by
// exception inside the parser only; ParsePattern turns them into a result.
class TParser {
public:
    explicit TParser(std::string_view text) : text_(text) {}

    TPatternTree Parse()
    {
        TPatternTree tree;
        tree.Root = Disjunction(0);
        if (pos_ < text_.size()) Fail("unmatched )", pos_); // the only way Disjunction stops early
        if (repeatTooLarge_) Fail("repetitions too large", *repeatTooLarge_);
        tree.Groups = groups_;
        tree.Names = std::move(names_);
        tree.ProgramSize = ProgramSizeWithFrame(*tree.Root);
        if (tree.ProgramSize > kMaxPatternProgram) Fail("pattern too large", 0);
        return tree;
    }

    struct TFailure {
        TPatternError Error;
    };

private:
    [[noreturn]] void Fail(std::string what, size_t offset) const
    {
        throw TFailure{{std::move(what), offset + 1}};
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return text_[pos_]; }

    // The instructions around the pattern: the saves of the whole match and
    // the final match instruction.
    static size_t ProgramSizeWithFrame(const TPatternNode& root)
    {
        return SaturatingAdd(PatternNodeProgramSize(root), 3);
    }

    // A size beyond the limit is meaningless once a repetition has passed
    // it: that repetition is what the error names.
    void CheckSize(size_t size, size_t at) const
    {
        if (size > kMaxPatternProgram && !repeatTooLarge_) Fail("pattern too large", at);
    }

    // A repetition that passes the limit is named, once the text has been
    // read, by the outermost one around it: that is the one to shorten.
    // Nodes complete inner first, so a later one that begins no later
    // holds the one found before.
    void RepeatTooLarge(size_t at)
    {
        if (!repeatTooLarge_ || at <= *repeatTooLarge_) repeatTooLarge_ = at;
    }

    Node Disjunction(int depth)
    {
        std::vector<Node> alternatives;
        alternatives.push_back(Alternative(depth));
        while (!AtEnd() && Peek() == '|') {
            ++pos_;
            alternatives.push_back(Alternative(depth));
        }
        if (alternatives.size() == 1) return std::move(alternatives[0]);
        Node node = MakeNode(TPatternNodeKind::Alternate);
        for (auto& a : alternatives) node->Nullable = node->Nullable || a->Nullable;
        node->Children = std::move(alternatives);
        node = Complete(std::move(node));
        CheckSize(node->Size, pos_);
        return node;
    }

    Node Alternative(int depth)
    {
        std::vector<Node> terms;
        size_t size = 0;
        while (!AtEnd() && Peek() != '|' && Peek() != ')') {
            const size_t at = pos_;
            terms.push_back(Term(depth));
            size = SaturatingAdd(size, terms.back()->Size);
            CheckSize(size, at);
        }
        if (terms.empty()) return MakeNode(TPatternNodeKind::Empty);
        if (terms.size() == 1) return std::move(terms[0]);
        Node node = MakeNode(TPatternNodeKind::Concat);
        node->Nullable = true;
        for (auto& t : terms) node->Nullable = node->Nullable && t->Nullable;
        node->Children = std::move(terms);
        return Complete(std::move(node));
    }

    Node Term(int depth)
    {
        const size_t at = pos_;
        const char c = Peek();
        if (c == '^' || c == '$') {
            ++pos_;
            Node node = MakeNode(c == '^' ? TPatternNodeKind::Start : TPatternNodeKind::End);
            if (!AtEnd() && IsQuantifierStart()) Fail("nothing to repeat", pos_);
            return node;
        }
        const int groupsBefore = groups_;
        Node atom = Atom(depth);
        if (AtEnd() || !IsQuantifierStart()) return atom;
        Node repeat = Quantifier(std::move(atom), groupsBefore + 1, groups_ - groupsBefore);
        if (!AtEnd() && IsQuantifierStart()) Fail("nothing to repeat", pos_);
        if (repeat->Size > kMaxPatternProgram) RepeatTooLarge(at);
        return repeat;
    }

    bool IsQuantifierStart() const
    {
        const char c = Peek();
        return c == '*' || c == '+' || c == '?' || c == '{';
    }

    Node Quantifier(Node atom, int firstGroup, int groupCount)
    {
        const size_t at = pos_;
        int min = 0;
        int max = -1;
        switch (text_[pos_++]) {
        case '*': break;
        case '+': min = 1; break;
        case '?': max = 1; break;
        case '{':
            min = Count();
            max = min;
            if (!AtEnd() && Peek() == ',') {
                ++pos_;
                max = !AtEnd() && IsDigit(Peek()) ? Count() : -1;
            }
            if (AtEnd() || Peek() != '}') Fail("missing }", pos_);
            ++pos_;
            if (max >= 0 && max < min) Fail("repeat range out of order", at);
            break;
        }
        Node node = MakeNode(TPatternNodeKind::Repeat);
        node->Min = min;
        node->Max = max;
        node->FirstGroup = firstGroup;
        node->GroupCount = groupCount;
        node->Nullable = min == 0 || atom->Nullable;
        if (!AtEnd() && Peek() == '?') {
            node->Greedy = false;
            ++pos_;
        }
        node->Children.push_back(std::move(atom));
        return Complete(std::move(node));
    }

    int Count()
    {
        const size_t at = pos_;
        if (AtEnd() || !IsDigit(Peek())) Fail("repeat count expected", pos_);
        long value = 0;
        while (!AtEnd() && IsDigit(Peek())) {
            value = value * 10 + (Peek() - '0');
            if (value > kMaxPatternRepeat)
                Fail("repeat count above " + std::to_string(kMaxPatternRepeat), at);
            ++pos_;
        }
        return static_cast<int>(value);
    }

    Node Atom(int depth)
    {
        const size_t at = pos_;
        const char c = text_[pos_++];
        switch (c) {
        case '.': return MakeBytes(AnySet());
        case '(': {
            if (depth + 1 > kMaxPatternNesting)
                Fail("groups nested more than " + std::to_string(kMaxPatternNesting) + " deep", at);
            const std::optional<std::string> name = GroupKind(at);
            const bool captured = name.has_value();
            Node group = MakeNode(TPatternNodeKind::Group);
            if (captured) {
                group->Group = ++groups_;
                names_.push_back(*name);
            }
            Node inner = Disjunction(depth + 1);
            if (AtEnd()) Fail("missing )", pos_);
            ++pos_; // ')'
            if (!captured) return inner;
            group->Nullable = inner->Nullable;
            group->Children.push_back(std::move(inner));
            return Complete(std::move(group));
        }
        case '[': return Class(at);
        case '\\': return MakeBytes(Escape(at));
        case '*':
        case '+':
        case '?': Fail("nothing to repeat", at);
        case '{': Fail("nothing to repeat", at);
        default: return MakeBytes(OneByte(static_cast<uint8_t>(c)));
        }
    }

    // After the ( of a group at offset `at`: what kind of group it is. The
    // name of a captured group (empty for one without a name); nothing for
    // (?:X), which is not captured.
    std::optional<std::string> GroupKind(size_t at)
    {
        if (AtEnd() || Peek() != '?') return std::string();
        ++pos_;
        if (!AtEnd() && Peek() == ':') {
            ++pos_;
            return std::nullopt;
        }
        const bool lookbehind = !AtEnd() && Peek() == '<' && pos_ + 1 < text_.size() &&
                                (text_[pos_ + 1] == '=' || text_[pos_ + 1] == '!');
        if (AtEnd() || Peek() != '<' || lookbehind)
            Fail("unsupported group " + std::string(text_.substr(at, AtEnd() ? 2 : lookbehind ? 4 : 3)), at);
        ++pos_; // '<'
        const size_t nameAt = pos_;
        while (!AtEnd() && IsNameCharacter(Peek(), pos_ == nameAt)) ++pos_;
        if (AtEnd() || Peek() != '>' || pos_ == nameAt) Fail("invalid group name", nameAt);
        std::string name(text_.substr(nameAt, pos_ - nameAt));
        ++pos_; // '>'
        if (std::find(names_.begin(), names_.end(), name) != names_.end())
            Fail("duplicate group name " + name, nameAt);
        return name;
    }

    static bool IsNameCharacter(char c, bool first)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' ||
               (!first && IsDigit(c));
    }

    // After a backslash at offset `at`: the escape's set, and in isSingle
    // whether it stands for one byte (a range in a class may end at it).
    TByteSet Escape(size_t at, bool* isSingle = nullptr)
    {
        if (AtEnd()) Fail("\\ at end of pattern", at);
        const char c = text_[pos_++];
        if (isSingle) *isSingle = false;
        switch (c) {
        case 'd': return DigitSet();
        case 'w': return WordSet();
        case 's': return BlankSet();
        case 'D': {
            TByteSet s = DigitSet();
            s.Invert();
            return s;
        }
        case 'W': {
            TByteSet s = WordSet();
            s.Invert();
            return s;
        }
        case 'S': {
            TByteSet s = BlankSet();
            s.Invert();
            return s;
        }
        default: break;
        }
        if (isSingle) *isSingle = true;
        switch (c) {
        case 't': return OneByte('\t');
        case 'n': return OneByte('\n');
        case 'r': return OneByte('\r');
        case 'f': return OneByte('\f');
        case 'v': return OneByte('\v');
        case 'x': {
            const int high = pos_ < text_.size() ? HexDigit(text_[pos_]) : -1;
            const int low = pos_ + 1 < text_.size() ? HexDigit(text_[pos_ + 1]) : -1;
            if (high < 0 || low < 0) Fail("\\x needs two hexadecimal digits", at);
            pos_ += 2;
            return OneByte(static_cast<uint8_t>(high * 16 + low));
        }
        default: break;
        }
        const auto u = static_cast<unsigned char>(c);
        const bool punctuation = u >= 0x20 && u < 0x7F && !(c >= '0' && c <= '9') &&
                                 !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z');
        if (!punctuation) {
            std::string shown = u >= 0x20 && u < 0x7F ? std::string(1, c) : "x" + HexByte(u);
            Fail("unknown escape \\" + shown, at);
        }
        return OneByte(u);
    }

    // One item of a class: a byte, or an escape. Single tells whether it is
    // one byte (Byte), which a range may start or end at.
    struct TClassItem {
        TByteSet Set;
        bool Single = false;
        uint8_t Byte = 0;
    };

    TClassItem ClassItem()
    {
        TClassItem item;
        const size_t at = pos_;
        const char c = text_[pos_++];
        if (c == '\\') {
            item.Set = Escape(at, &item.Single);
        } else {
            item.Set = OneByte(static_cast<uint8_t>(c));
            item.Single = true;
        }
        if (item.Single) item.Byte = item.Set.First();
        return item;
    }

    Node Class(size_t at)
    {
        bool negated = false;
        if (!AtEnd() && Peek() == '^') {
            negated = true;
            ++pos_;
        }
        if (!AtEnd() && Peek() == ']') Fail("empty class", at);
        TByteSet set;
        while (true) {
            if (AtEnd()) Fail("missing ]", pos_);
            if (Peek() == ']') {
                ++pos_;
                break;
            }
            const size_t itemAt = pos_;
            TClassItem first = ClassItem();
            // A '-' between two items makes a range; first or last it is a
            // byte of its own.
            if (pos_ + 1 < text_.size() && Peek() == '-' && text_[pos_ + 1] != ']') {
                ++pos_;
                TClassItem last = ClassItem();
                if (!first.Single || !last.Single) Fail("range of a class escape", itemAt);
                if (last.Byte < first.Byte) Fail("range out of order", itemAt);
                set.AddRange(first.Byte, last.Byte);
            } else {
                set.Add(first.Set);
            }
        }
        if (negated) set.Invert();
        return MakeBytes(set);
    }

    std::string_view text_;
    size_t pos_ = 0;
    int groups_ = 0;
    std::vector<std::string> names_;
    std::optional<size_t> repeatTooLarge_; // where the outermost such repetition begins
};

} // namespace

namespace {

// The instructions of a node, from its children's sizes.
size_t InstructionsOf(const TPatternNode& node)
{
    switch (node.Kind) {
    case TPatternNodeKind::Empty: return 0;
    case TPatternNodeKind::Bytes:
    case TPatternNodeKind::Start:
    case TPatternNodeKind::End: return 1;
    case TPatternNodeKind::Concat: {
        size_t size = 0;
        for (const auto& child : node.Children) size = SaturatingAdd(size, child->Size);
        return size;
    }
    case TPatternNodeKind::Alternate: {
        size_t size = 2 * (node.Children.size() - 1); // a split and a jump for all but the last
        for (const auto& child : node.Children) size = SaturatingAdd(size, child->Size);
        return size;
    }
    case TPatternNodeKind::Group: return SaturatingAdd(node.Children[0]->Size, 2); // two saves
    case TPatternNodeKind::Repeat: {
        const TPatternNode& body = *node.Children[0];
        // A pass over a body with groups first forgets what they captured.
        const size_t once = SaturatingAdd(body.Size, node.GroupCount > 0 ? 1 : 0);
        // An optional pass of a body that can match the empty text is
        // bracketed by the two instructions that refuse an empty pass.
        const size_t guard = body.Nullable ? 2 : 0;
        size_t size = SaturatingMul(once, static_cast<size_t>(node.Min));
        if (node.Max < 0) return SaturatingAdd(size, SaturatingAdd(once, guard + 2)); // split, jump
        const size_t optional = static_cast<size_t>(node.Max - node.Min);
        return SaturatingAdd(size, SaturatingMul(optional, SaturatingAdd(once, guard + 1))); // split
    }
    }
    return 0;
}

} // namespace

size_t PatternNodeProgramSize(const TPatternNode& node)
{
    // A node that the compiler writes out costs it a step, instructions or
    // none; its children were counted as they were written out.
    return std::max<size_t>(InstructionsOf(node), 1);
}

bool ParsePattern(std::string_view text, TPatternTree& tree, TPatternError& error)
{
    try {
        tree = TParser(text).Parse();
        return true;
    } catch (const TParser::TFailure& failure) {
        error = failure.Error;
        return false;
    }
}
