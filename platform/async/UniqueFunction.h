/*
 * Hides the type of a callable behind one virtual call: construction moves the callable into a
 * heap-allocated holder owned by the box alone, and calling the box forwards the arguments to it.
 */
#pragma once

#include <memory>
#include <utility>

namespace OmbryAsync {

template <typename Signature>
class UniqueFunction;

// A move-only callable box: holds completion handlers that cannot be copied.
template <typename Result, typename... Args>
class UniqueFunction<Result(Args...)> final {
public:
    UniqueFunction() = default;

    template <typename Body>
    explicit UniqueFunction(Body body) : holder_(std::make_unique<Holder<Body>>(std::move(body))) {}

    explicit operator bool() const { return holder_ != nullptr; }

    // Needs a non-empty box: one default-constructed or moved from has a null holder_, which the
    // bool conversion tells.
    Result operator()(Args... args) { return holder_->call(std::forward<Args>(args)...); }

private:
    struct Base {
        virtual ~Base() = default;
        virtual Result call(Args... args) = 0;
    };
    template <typename Body>
    struct Holder final : Base {
        explicit Holder(Body b) : body(std::move(b)) {}
        Result call(Args... args) override { return body(std::forward<Args>(args)...); }
        Body body;
    };
    std::unique_ptr<Base> holder_;
};

}  // namespace OmbryAsync
