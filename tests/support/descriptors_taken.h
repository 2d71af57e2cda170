#pragma once
// The process's descriptors run out, as when connections hold them up to the
// limit: the limit is lowered to a few above those open, and every one left
// is taken. Given back (and the limit restored) by giveBack() or the
// destructor.
//
//   DescriptorsTaken taken;
//   ASSERT_TRUE(taken.all());

#include <sys/resource.h>
#include <vector>

class DescriptorsTaken {
public:
    DescriptorsTaken();
    ~DescriptorsTaken();
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

    // Takes those come free since (one the code under test let go).
    void takeMore();
    // Whether the last one asked for was refused for want of a descriptor.
    bool all() const { return exhausted_; }
    void giveBack();

private:
    rlimit saved_{};
    bool lowered_ = false;
    bool exhausted_ = false;
    std::vector<int> taken_;
};
