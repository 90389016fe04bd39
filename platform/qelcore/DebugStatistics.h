#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <mutex>

namespace qelcore::debug {

/// Keeps the last `capacity` values and answers their mean, minimum, maximum and count.
/// Thread-safe; an empty counter answers 0 for everything.
template <typename T>
class DebugStatisticCounterRolling {
public:
    explicit DebugStatisticCounterRolling(size_t capacity = 64) : capacity_(capacity ? capacity : 1) {}

    void AddValue(T value) {
        std::lock_guard lock(mutex_);
        values_.push_back(value);
        if (values_.size() > capacity_) values_.pop_front();
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        values_.clear();
    }

    size_t GetCount() const {
        std::lock_guard lock(mutex_);
        return values_.size();
    }
    T GetMean() const {
        std::lock_guard lock(mutex_);
        if (values_.empty()) return T{};
        T sum{};
        for (const T& v : values_) sum += v;
        return sum / static_cast<T>(values_.size());
    }
    T GetMin() const {
        std::lock_guard lock(mutex_);
        return values_.empty() ? T{} : *std::min_element(values_.begin(), values_.end());
    }
    T GetMax() const {
        std::lock_guard lock(mutex_);
        return values_.empty() ? T{} : *std::max_element(values_.begin(), values_.end());
    }

private:
    const size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<T> values_;
};

}  // namespace qelcore::debug
