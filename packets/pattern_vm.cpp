#include "pattern_vm.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct TThread {
    uint32_t Pc;
    uint32_t Unconsumed; // depth of the outermost guarded pass with nothing consumed yet; 0: none
    int32_t Cap[4];
};

// A list of threads. It never holds more than one thread per state (a
// state is never added twice at one position); it grows to what the
// pattern needs and is allocated once per search.
class TThreadList {
public:
    bool Empty() const { return size_ == 0; }
    void Push(const TThread& t)
    {
        if (size_ == threads_.size()) threads_.resize(threads_.empty() ? 16 : threads_.size() * 2);
        threads_[size_++] = t;
    }
    void Clear() { size_ = 0; }
    void Swap(TThreadList& other)
    {
        threads_.swap(other.threads_);
        std::swap(size_, other.size_);
    }
    const TThread* begin() const { return threads_.data(); }
    const TThread* end() const { return threads_.data() + size_; }

private:
    std::vector<TThread> threads_;
    size_t size_ = 0;
};

class TPikeVm {
public:
    TPikeVm(const TPatternProgram& program, std::string_view input, const TByteSet& leadBytes)
        : code_(program.Code), program_(program), in_(reinterpret_cast<const uint8_t*>(input.data())),
          size_(input.size()), stride_(program.Depth + 1), states_(program.Code.size() * stride_),
          seen_(states_, 0), lead_(leadBytes), characters_(!leadBytes.Empty())
    {
    }

    bool Run(TPatternMatch& match)
    {
        bool matched = false;
        TThread best{};
        size_t pos = 0;
        for (;;) {
            if (!matched && (pos == 0 || !program_.AnchoredStart)) {
                if (current_.Empty() && program_.StartsWithByte) {
                    pos = NextPossibleStart(pos);
                    if (pos == size_) break;
                }
                Add(current_, TThread{0, 0, {-1, -1, -1, -1}}, 0, pos);
            }
            const size_t step = pos < size_ ? CharacterLength(pos) : 0;
            // Nothing left to follow, and no later start can match (or
            // would have lower priority than the match found).
            if (current_.Empty() && (matched || program_.AnchoredStart)) break;
            for (const TThread& t : current_) {
                const TPatternInstr& instr = code_[t.Pc];
                if (instr.Op == TPatternOp::Match) {
                    matched = true;
                    best = t;
                    break; // the threads behind it have lower priority
                }
                if (pos < size_ && Consumes(instr, in_[pos])) Add(next_, t, instr.Next, pos + step);
            }
            current_.Swap(next_);
            next_.Clear();
            if (pos == size_) break;
            pos += step;
        }
        if (!matched) return false;
        match.Begin = static_cast<size_t>(best.Cap[0]);
        match.End = static_cast<size_t>(best.Cap[1]);
        match.GroupMatched = best.Cap[2] >= 0 && best.Cap[3] >= 0;
        match.GroupBegin = match.GroupMatched ? static_cast<size_t>(best.Cap[2]) : 0;
        match.GroupEnd = match.GroupMatched ? static_cast<size_t>(best.Cap[3]) : 0;
        return true;
    }

private:
    bool Consumes(const TPatternInstr& instr, uint8_t b) const
    {
        if (instr.Op == TPatternOp::Byte) return instr.Byte == b;
        return instr.Op == TPatternOp::Class && program_.Classes[instr.X].Has(b);
    }

    // The bytes of the character at pos (before the end): two for a lead
    // byte and a byte that can follow it.
    size_t CharacterLength(size_t pos) const
    {
        if (!characters_ || !lead_.Has(in_[pos]) || pos + 1 >= size_ || in_[pos + 1] <= 0x20) return 1;
        return 2;
    }

    // The first position from pos on whose byte can begin a match; the end
    // of the input when there is none.
    size_t NextPossibleStart(size_t pos) const
    {
        const TByteSet& first = program_.FirstBytes;
        if (characters_) {
            while (pos < size_ && !first.Has(in_[pos])) pos += CharacterLength(pos);
            return pos;
        }
        if (program_.OneFirstByte) {
            const void* found = std::memchr(in_ + pos, first.First(), size_ - pos);
            return found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - in_) : size_;
        }
        while (pos < size_ && !first.Has(in_[pos])) ++pos;
        return pos;
    }

    // Adds to the list, at input position pos, the threads that follow
    // from a thread at pc (with the captures of from) by every way that
    // consumes nothing, in priority order, up to the instructions that
    // consume a byte or match. A state already on the list at this position
    // is not added again: the thread there has priority and the same future.
    void Add(TThreadList& list, const TThread& from, uint32_t pc, size_t pos)
    {
        const auto stamp = static_cast<uint32_t>(pos + 1);
        const int kind = (pos == 0 ? 1 : 0) | (pos == size_ ? 2 : 0);
        const auto push = [&](const TPatternStep& step) {
            TThread t = from;
            t.Pc = step.Pc;
            t.Unconsumed = step.Unconsumed;
            for (uint8_t saves = step.Saves, slot = 0; saves; saves >>= 1, ++slot)
                if (saves & 1) t.Cap[slot] = static_cast<int32_t>(pos);
            list.Push(t);
        };
        if (program_.Closures.empty()) {
            // Every state on the way is claimed, as the ways are followed.
            FollowPattern(
                program_, pc, kind, pending_,
                [&](uint32_t at, uint32_t unconsumed) {
                    uint32_t& seen = seen_[at * stride_ + unconsumed];
                    if (seen == stamp) return false;
                    seen = stamp;
                    return true;
                },
                push);
            return;
        }
        // The ways were worked out in advance; only the states they reach
        // are claimed. A way through a state that an earlier thread claimed
        // leads only to states that thread has claimed too, so the result
        // is the same.
        const TPatternClosure& closure =
            program_.Closures[static_cast<size_t>(program_.ClosureOf[pc] + kind)];
        for (uint32_t i = closure.First; i < closure.Last; ++i) {
            const TPatternStep& step = program_.Steps[i];
            uint32_t& seen = seen_[step.Pc * stride_ + step.Unconsumed];
            if (seen == stamp) continue;
            seen = stamp;
            push(step);
        }
    }

    const std::vector<TPatternInstr>& code_;
    const TPatternProgram& program_;
    const uint8_t* in_;
    size_t size_;
    size_t stride_;
    size_t states_;              // instructions times guard depths
    std::vector<uint32_t> seen_; // per state: the input position + 1 it was last added at
    TThreadList current_, next_;
    std::vector<TPatternStep> pending_;
    const TByteSet& lead_;
    bool characters_; // the input is read a character at a time
};

} // namespace

bool RunPattern(const TPatternProgram& program, std::string_view input, TPatternMatch& match,
                const TByteSet& leadBytes)
{
    if (input.size() >= INT32_MAX) return false; // capture positions are 32-bit
    return TPikeVm(program, input, leadBytes).Run(match);
}
