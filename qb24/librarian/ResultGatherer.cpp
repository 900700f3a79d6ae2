#include "librarian/ResultGatherer.h"

#include "librarian/StatementInterface.h"
#include "librarian/ValueVariantAccess.h"

#include <mutex>

namespace librarian {

namespace {

// Reads column `column` as T's code and calls the receiver: on a value, and for a receiver that
// takes a NULL flag also on NULL. The read's other failures are returned.
template <class T>
int deliver(StatementInterface& statement, int column,
            const std::function<void(const T&)>& receiver)
{
    ValueVariant read;
    const int rc = statement.getColumnValue(typeCodeFor<T>(), column, read);
    if (rc != 0)
        return rc;
    T value{};
    const int status = getFromVariant(read, value);
    if (status == 0) {
        if (receiver)
            receiver(value);
        return 0;
    }
    // A NULL column is skipped by a receiver that takes no NULL flag.
    return status == 87 ? 0 : status;
}

template <class T>
int deliver(StatementInterface& statement, int column,
            const std::function<void(const T&, bool)>& receiver)
{
    ValueVariant read;
    const int rc = statement.getColumnValue(typeCodeFor<T>(), column, read);
    if (rc != 0)
        return rc;
    T value{};
    const int status = getFromVariant(read, value);
    if (status == 0 || status == 87) {
        if (receiver)
            receiver(value, status == 87);
        return 0;
    }
    return status;
}

} // namespace

ResultGatherer::ResultGatherer(std::shared_ptr<StatementInterface> statement)
    : m_statement(std::move(statement))
{}

ResultGatherer::~ResultGatherer()
{
    m_batchCallback = nullptr;
    for (Receiver& receiver : m_receivers)
        receiver = Receiver();
    m_receivers.clear();
    m_receivers.shrink_to_fit();
    m_statement.reset();
}

void ResultGatherer::setBatchSizes(int firstBatchSize, int batchSize)
{
    m_firstBatchSize = firstBatchSize;
    m_batchSize = batchSize;
}

int ResultGatherer::gatherRow()
{
    if (!m_statement)
        return 24;
    StatementInterface& statement = *m_statement;
    for (std::size_t i = 0; i < m_receivers.size(); ++i) {
        const Receiver& receiver = m_receivers[i];
        if (receiver.valueless_by_exception())
            return UnknownReceiverKind;
        const int column = static_cast<int>(i);
        const int rc =
            std::visit([&statement, column](
                           const auto& callable) { return deliver(statement, column, callable); },
                       receiver);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int ResultGatherer::run(const std::vector<ValueVariant>& binds)
{
    if (!m_statement)
        return 24;
    std::unique_lock<StatementInterface> lock(*m_statement);
    int rc = m_statement->bindValues(binds);
    if (rc != 0)
        return rc;
    bool firstBatch = true;
    int count = 0;
    auto batchDone = [&]() {
        if (m_batchCallback)
            m_batchCallback(firstBatch);
        firstBatch = false;
        count = 0;
    };
    for (;;) {
        rc = m_statement->executeForNextResult();
        if (rc == 9)
            break;
        if (rc != 0)
            return rc;
        rc = gatherRow();
        if (rc != 0)
            return rc;
        ++count;
        if (m_batching && count >= (firstBatch ? m_firstBatchSize : m_batchSize))
            batchDone();
    }
    if (count > 0)
        batchDone();
    return 0;
}

} // namespace librarian
