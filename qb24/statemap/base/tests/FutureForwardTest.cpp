#include "testsupport/LogCapture.h"
#include "statemap/base/FutureForward.h"

#include "Latch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureInterface>
#include <QPair>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace {

class Receiver : public QObject
{
    Q_OBJECT
public:
    QList<int> values;
    QList<QThread*> threads;
    QPair<QString, bool> pair;

public slots:
    void onNumber(int value)
    {
        values << value;
        threads << QThread::currentThread();
        emit delivered();
    }
    void onPair(QPair<QString, bool> result)
    {
        pair = result;
        emit delivered();
    }

signals:
    void delivered();
};


// Waits in an event loop until the forwarder has deleted itself.
bool waitForDeletion(QObject* forwarder)
{
    QSignalSpy gone(forwarder, &QObject::destroyed);
    return gone.wait(10000);
}

TEST(FutureForward, DeliversOnTheReceiversThreadAndDeletesItself)
{
    Receiver receiver;
    QFuture<int> future = QtConcurrent::run([] { return 21 * 2; });
    auto* forwarder =
        zulUtils::future::FutureForward<int>::forward(future, &receiver, "onNumber(int)");
    ASSERT_TRUE(waitForDeletion(forwarder));
    EXPECT_EQ(receiver.values, QList<int>{42});
    EXPECT_EQ(receiver.threads, QList<QThread*>{QThread::currentThread()});
}

TEST(FutureForward, QueuedDeliveryOfARegisteredPairType)
{
    Receiver receiver;
    QFuture<QPair<QString, bool>> future =
        QtConcurrent::run([] { return qMakePair(QStringLiteral("/music"), true); });
    auto* forwarder = zulUtils::future::FutureForward<QPair<QString, bool>>::forward(
        future, &receiver, "onPair(QPair<QString,bool>)");
    ASSERT_TRUE(waitForDeletion(forwarder));
    EXPECT_EQ(receiver.pair.first, QStringLiteral("/music"));
    EXPECT_TRUE(receiver.pair.second);
}

TEST(FutureForward, OnlyTheFirstOfSeveralResultsIsDelivered)
{
    Receiver receiver;
    QFutureInterface<int> producer;
    producer.reportStarted();
    auto* forwarder = zulUtils::future::FutureForward<int>::forward(producer.future(), &receiver,
                                                                    "onNumber(int)");
    producer.reportResult(1, 0);
    producer.reportResult(2, 1);
    producer.reportFinished();
    ASSERT_TRUE(waitForDeletion(forwarder));
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.values, QList<int>{1});
}

TEST(FutureForward, DestroyedReceiverGetsNothingAndNothingIsLogged)
{
    qbtest::LogCapture catcher;
    auto* receiver = new Receiver;
    basetest::Latch mayFinish(1);
    QFuture<int> future = QtConcurrent::run([&mayFinish] {
        mayFinish.wait();
        return 5;
    });
    auto* forwarder =
        zulUtils::future::FutureForward<int>::forward(future, receiver, "onNumber(int)");
    delete receiver;
    mayFinish.countDown();
    ASSERT_TRUE(waitForDeletion(forwarder));
    EXPECT_TRUE(catcher.warnings().isEmpty());
}

TEST(FutureForward, MisspeltSlotLogsOnceTheResultIsReady)
{
    qbtest::LogCapture catcher;
    Receiver receiver;
    QFuture<int> future = QtConcurrent::run([] { return 1; });
    auto* forwarder =
        zulUtils::future::FutureForward<int>::forward(future, &receiver, "onNumbr(int)");
    ASSERT_TRUE(waitForDeletion(forwarder));
    EXPECT_TRUE(receiver.values.isEmpty());
    ASSERT_EQ(catcher.warnings().size(), 1);
    EXPECT_TRUE(
        catcher.warnings().front().startsWith("FutureForward Unable to invoke method"));
}

// A forwarder created on a worker thread delivers there, to a receiver of that thread.
TEST(FutureForward, DeliversOnTheThreadThatCreatedIt)
{
    QThread worker;
    worker.start();
    auto* receiver = new Receiver;
    receiver->moveToThread(&worker);
    QSignalSpy delivered(receiver, &Receiver::delivered);
    QMetaObject::invokeMethod(receiver, [receiver] {
        QFuture<int> future = QtConcurrent::run([] { return 7; });
        zulUtils::future::FutureForward<int>::forward(future, receiver, "onNumber(int)");
    });
    ASSERT_TRUE(delivered.wait(10000));
    QList<QThread*> threads;
    QMetaObject::invokeMethod(
        receiver, [&] { threads = receiver->threads; }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(threads, QList<QThread*>{&worker});
    receiver->deleteLater();
    worker.quit();
    worker.wait();
}

} // namespace

#include "FutureForwardTest.moc"
