// librarian::ResultGatherer: hands each column of each result row of one statement to a typed
// receiver of the caller (one receiver per result column, in column order) and calls a batch
// callable whenever a batch of rows has been handed over: first after a small first batch (50
// rows), then after every later batch (500 rows), so that a long query can show its first
// results early. A gatherer and its statement are used by one thread at a time.
#pragma once

#include "librarian/ValueVariant.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace librarian {

class StatementInterface;

class ResultGatherer
{
public:
    // Receiver kinds, two per column type code k = 1..7: index 2(k-1) takes the value only and
    // is called for non-NULL columns; index 2(k-1)+1 takes the value and a NULL flag and is also
    // called for NULL columns (with the zero value and the flag set).
    using Receiver = std::variant<
        std::function<void(const int&)>, std::function<void(const int&, bool)>,
        std::function<void(const long long&)>, std::function<void(const long long&, bool)>,
        std::function<void(const std::string&)>, std::function<void(const std::string&, bool)>,
        std::function<void(const double&)>, std::function<void(const double&, bool)>,
        std::function<void(const float&)>, std::function<void(const float&, bool)>,
        std::function<void(const bool&)>, std::function<void(const bool&, bool)>,
        std::function<void(const Blob&)>, std::function<void(const Blob&, bool)>>;
    // Called after each batch; the flag tells whether it is the first one.
    using BatchCallback = std::function<void(bool firstBatch)>;

    explicit ResultGatherer(std::shared_ptr<StatementInterface> statement);
    // Destroys the batch callable first, then the receivers in order, and releases the statement
    // last.
    virtual ~ResultGatherer();
    ResultGatherer(const ResultGatherer&) = delete;
    ResultGatherer& operator=(const ResultGatherer&) = delete;

    // A receiver of T's column type code that takes the value only, or the value and a NULL flag.
    template <class T>
    static Receiver plainReceiver(std::function<void(const T&)> receiver);
    template <class T>
    static Receiver nullableReceiver(std::function<void(const T&, bool)> receiver);

    void addReceiver(Receiver receiver) { m_receivers.push_back(std::move(receiver)); }
    void setBatchCallback(BatchCallback callback) { m_batchCallback = std::move(callback); }
    void setBatchSizes(int firstBatchSize, int batchSize);
    void setBatching(bool batching) { m_batching = batching; }
    int firstBatchSize() const { return m_firstBatchSize; }
    int batchSize() const { return m_batchSize; }
    bool isBatching() const { return m_batching; }
    const std::shared_ptr<StatementInterface>& statement() const { return m_statement; }

    // Hands the current row's columns to the receivers: 0; the first read status other than 0
    // (and other than 87 for a receiver that takes no NULL); 124 for a receiver of no known
    // kind; 24 without a statement.
    int gatherRow();
    // Locks the statement, binds `binds`, steps through every row handing each to gatherRow and
    // counting the rows of the current batch; calls the batch callable whenever the count
    // reaches the current batch size, and once more at the end for the rows of an unfinished
    // batch (with batching off: once at the end). 0 at the end of rows, or the first failure.
    int run(const std::vector<ValueVariant>& binds = {});

private:
    std::shared_ptr<StatementInterface> m_statement;
    std::vector<Receiver> m_receivers;
    BatchCallback m_batchCallback;
    int m_batchSize = 500;
    int m_firstBatchSize = 50;
    bool m_batching = true;
};

template <class T>
ResultGatherer::Receiver ResultGatherer::plainReceiver(std::function<void(const T&)> receiver)
{
    return Receiver(std::in_place_type<std::function<void(const T&)>>, std::move(receiver));
}

template <class T>
ResultGatherer::Receiver
ResultGatherer::nullableReceiver(std::function<void(const T&, bool)> receiver)
{
    return Receiver(std::in_place_type<std::function<void(const T&, bool)>>, std::move(receiver));
}

} // namespace librarian
