// The bytes of an input stream, read in large blocks, for every reader.
#pragma once

#include <cstddef>
#include <cstdio>
#include <utility>

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Hands out the bytes of a stream, read in large blocks: one at a time, or
// the rest of the block for a loop of the caller's own.
class ByteReader {
public:
    explicit ByteReader(std::FILE* in) : in_(in) {}

    // The next byte, or -1 at the end of the input or after a read error.
    int Next() { return Available() ? buffer_[next_++] : -1; }
    // The next byte without taking it, or -1.
    int Peek() { return Available() ? buffer_[next_] : -1; }
    // The byte after the next one without taking either, or -1.
    int PeekSecond() {
        if (!Available()) return -1;
        if (next_ + 1 == end_ && !ended_) {
            // The block ends between the two: keep the first and read on behind it.
            buffer_[0] = buffer_[next_];
            next_ = 0;
            const std::size_t more = std::fread(buffer_ + 1, 1, sizeof buffer_ - 1, in_);
            end_ = 1 + more;
            ended_ = more < sizeof buffer_ - 1;
        }
        return next_ + 1 < end_ ? buffer_[next_ + 1] : -1;
    }
    // Takes the next byte only if it is `c`.
    bool Skip(unsigned char c) {
        if (!Available() || buffer_[next_] != c) return false;
        ++next_;
        return true;
    }
    bool Failed() const { return std::ferror(in_) != 0; }

    // The bytes not yet taken, empty only at the end of the input; Take(n)
    // takes the first n of them.
    std::pair<const unsigned char*, const unsigned char*> Rest() {
        Available();
        return {buffer_ + next_, buffer_ + end_};
    }
    void Take(std::size_t n) { next_ += n; }

private:
    bool Available() { return next_ < end_ || Refill(); }
    bool Refill() {
        if (ended_) return false;
        next_ = 0;
        end_ = std::fread(buffer_, 1, sizeof buffer_, in_);
        // fread stops short only at the end of the input or on an error.
        ended_ = end_ < sizeof buffer_;
        return end_ > 0;
    }

    std::FILE* in_;
    unsigned char buffer_[1 << 14];
    std::size_t next_ = 0, end_ = 0;
    bool ended_ = false;
};
