#pragma once

#include <QCoro/QCoroTask>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

// Runs a task on the event loop until it ends (bounded), keeping its value or its exception.
// QCoro::waitFor neither bounds the wait nor hands exceptions back.
namespace TestTask {

template<typename T> using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template<typename T> struct Outcome {
    bool finished = false;
    std::optional<Value<T>> value;
    std::exception_ptr error;
};

template<typename T> QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace();
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
}

// Starts the task and waits at most timeoutMs for it; the outcome may be unfinished.
template<typename T> std::shared_ptr<Outcome<T>> run(QCoro::Task<T> task, int timeoutMs = 10000)
{
    auto outcome = std::make_shared<Outcome<T>>();
    auto runner = capture<T>(std::move(task), outcome);
    [[maybe_unused]] const bool finished = QTest::qWaitFor([&] { return outcome->finished; }, timeoutMs);
    return outcome;
}

// The task's value; rethrows its exception; throws std::runtime_error when it did not end in time.
template<typename T> Value<T> await(QCoro::Task<T> task, int timeoutMs = 10000)
{
    auto outcome = run<T>(std::move(task), timeoutMs);
    if (!outcome->finished)
        throw std::runtime_error("task did not finish in time");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return std::move(*outcome->value);
}

// The exception of type E that the task ends with; std::nullopt when it ended otherwise.
template<typename E, typename T> std::optional<E> failure(QCoro::Task<T> task, int timeoutMs = 10000)
{
    auto outcome = run<T>(std::move(task), timeoutMs);
    if (!outcome->finished || !outcome->error)
        return std::nullopt;
    try {
        std::rethrow_exception(outcome->error);
    } catch (const E &error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace TestTask
