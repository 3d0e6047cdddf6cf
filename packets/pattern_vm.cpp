#include "pattern_vm.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct TThread {
    uint32_t Pc;
    uint32_t Unconsumed; // depth of the outermost guarded pass with nothing consumed yet; 0: none
};

// A list of threads, each with its capture slots. It never holds more than
// one thread per state (a state is never added twice at one position); it
// grows to what the pattern needs and is allocated once per search.
class TThreadList {
public:
    explicit TThreadList(size_t slots) : slots_(slots) {}

    bool Empty() const { return size_ == 0; }
    size_t Size() const { return size_; }
    // Adds the thread with a copy of the slots given; its own slots follow.
    int32_t* Push(const TThread& t, const int32_t* caps)
    {
        if (size_ == threads_.size()) {
            threads_.resize(threads_.empty() ? 16 : threads_.size() * 2);
            caps_.resize(threads_.size() * slots_);
        }
        threads_[size_] = t;
        int32_t* own = caps_.data() + size_ * slots_;
        std::memcpy(own, caps, slots_ * sizeof(int32_t));
        ++size_;
        return own;
    }
    void Clear() { size_ = 0; }
    void Swap(TThreadList& other)
    {
        threads_.swap(other.threads_);
        caps_.swap(other.caps_);
        std::swap(size_, other.size_);
    }
    const TThread& Thread(size_t i) const { return threads_[i]; }
    const int32_t* Caps(size_t i) const { return caps_.data() + i * slots_; }

private:
    size_t slots_;
    std::vector<TThread> threads_;
    std::vector<int32_t> caps_;
    size_t size_ = 0;
};

void Apply(const TPatternEffect& effect, int32_t* caps, int32_t pos)
{
    if (!effect.Clear) {
        caps[effect.Slot] = pos;
        return;
    }
    for (uint32_t slot = effect.Slot; slot < effect.Slot + effect.Count; ++slot) caps[slot] = -1;
}

class TPikeVm {
public:
    TPikeVm(const TPatternProgram& program, std::string_view input, const TByteSet& leadBytes)
        : code_(program.Code), program_(program), in_(reinterpret_cast<const uint8_t*>(input.data())),
          size_(input.size()), stride_(program.Depth + 1), states_(program.Code.size() * stride_),
          seen_(states_, 0), current_(program.Slots), next_(program.Slots), noCaps_(program.Slots, -1),
          lead_(leadBytes), characters_(!leadBytes.Empty())
    {
    }

    bool Run(TPatternMatch& match)
    {
        bool matched = false;
        std::vector<int32_t> best;
        size_t pos = 0;
        for (;;) {
            if (!matched && (pos == 0 || !program_.AnchoredStart)) {
                if (current_.Empty() && program_.StartsWithByte) {
                    pos = NextPossibleStart(pos);
                    if (pos == size_) break;
                }
                Add(current_, noCaps_.data(), 0, pos);
            }
            const size_t step = pos < size_ ? CharacterLength(pos) : 0;
            // Nothing left to follow, and no later start can match (or
            // would have lower priority than the match found).
            if (current_.Empty() && (matched || program_.AnchoredStart)) break;
            for (size_t i = 0; i < current_.Size(); ++i) {
                const TPatternInstr& instr = code_[current_.Thread(i).Pc];
                if (instr.Op == TPatternOp::Match) {
                    matched = true;
                    best.assign(current_.Caps(i), current_.Caps(i) + program_.Slots);
                    break; // the threads behind it have lower priority
                }
                if (pos < size_ && Consumes(instr, in_[pos]))
                    Add(next_, current_.Caps(i), instr.Next, pos + step);
            }
            current_.Swap(next_);
            next_.Clear();
            if (pos == size_) break;
            pos += step;
        }
        if (!matched) return false;
        match.Begin = static_cast<size_t>(best[0]);
        match.End = static_cast<size_t>(best[1]);
        match.Groups.assign(program_.Slots / 2 - 1, TPatternSpan());
        for (size_t n = 1; n < program_.Slots / 2; ++n) {
            TPatternSpan& group = match.Groups[n - 1];
            group.Matched = best[2 * n] >= 0 && best[2 * n + 1] >= 0;
            if (!group.Matched) continue;
            group.Begin = static_cast<size_t>(best[2 * n]);
            group.End = static_cast<size_t>(best[2 * n + 1]);
        }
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
    // from a thread at pc (with the capture slots caps) by every way that
    // consumes nothing, in priority order, up to the instructions that
    // consume a byte or match. A state already on the list at this position
    // is not added again: the thread there has priority and the same future.
    void Add(TThreadList& list, const int32_t* caps, uint32_t pc, size_t pos)
    {
        const auto stamp = static_cast<uint32_t>(pos + 1);
        const auto at = static_cast<int32_t>(pos);
        const int kind = (pos == 0 ? 1 : 0) | (pos == size_ ? 2 : 0);
        if (program_.Closures.empty()) {
            // Every state on the way is claimed, as the ways are followed.
            FollowPattern(
                program_, pc, kind, pending_, links_,
                [&](uint32_t state, uint32_t unconsumed) {
                    uint32_t& seen = seen_[state * stride_ + unconsumed];
                    if (seen == stamp) return false;
                    seen = stamp;
                    return true;
                },
                [&](const TPatternStep& step) {
                    int32_t* own = list.Push(TThread{step.Pc, step.Unconsumed}, caps);
                    // The links run newest first; the effects apply oldest first.
                    order_.clear();
                    for (uint32_t e = step.Effects; e != kNoPatternEffect; e = links_[e].Previous)
                        order_.push_back(e);
                    for (auto e = order_.rbegin(); e != order_.rend(); ++e) Apply(links_[*e].Effect, own, at);
                });
            return;
        }
        // The ways were worked out in advance; only the states they reach
        // are claimed. A way through a state that an earlier thread claimed
        // leads only to states that thread has claimed too, so the result
        // is the same.
        const TPatternClosure& closure =
            program_.Closures[static_cast<size_t>(program_.ClosureOf[pc] + kind)];
        for (uint32_t i = closure.First; i < closure.Last; ++i) {
            const TPatternClosureStep& step = program_.Steps[i];
            uint32_t& seen = seen_[step.Pc * stride_ + step.Unconsumed];
            if (seen == stamp) continue;
            seen = stamp;
            int32_t* own = list.Push(TThread{step.Pc, step.Unconsumed}, caps);
            for (uint32_t e = step.First; e < step.Last; ++e) Apply(program_.Effects[e], own, at);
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
    std::vector<int32_t> noCaps_; // a thread's slots before anything is captured
    std::vector<TPatternStep> pending_;
    std::vector<TPatternEffectLink> links_;
    std::vector<uint32_t> order_;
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
