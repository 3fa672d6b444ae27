#pragma once

#include <string>
#include <utility>

namespace sondrel {

// What a step that can fail gives back: its value, or why there is none,
// worded for the user ("No such file or directory", "not a regular file",
// "a symbolic link to a file that does not exist"). The one way the core
// reports an error; callers put the reason into the message the user sees.
// (The frame parser's and the decoder's status codes stay where their
// callers switch on them.)
template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)), ok_(true) {}
    static Result failure(std::string why)
    {
        Result r;
        r.why_ = std::move(why);
        return r;
    }
    // A failure of another step, passed on with its reason.
    template <class U>
    static Result failure_of(const Result<U>& other)
    {
        return failure(other.error());
    }

    explicit operator bool() const { return ok_; }
    T& value() { return value_; }
    const T& value() const { return value_; }
    T& operator*() { return value_; }
    T* operator->() { return &value_; }
    // Moves the value out.
    T take() { return std::move(value_); }
    const std::string& error() const { return why_; }

private:
    Result() = default;
    T value_{};
    std::string why_;
    bool ok_ = false;
};

}  // namespace sondrel
