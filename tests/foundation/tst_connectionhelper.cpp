/*
 * Checks that ConnectionHelper, which collects connections through <<, cuts them on clear() and on
 * destruction, stays usable after clearing, and can be destroyed after its sender is gone.
 */
#include "KrTest.h"
#include "foundation/ConnectionHelper.h"

#include <QTimer>
#include <memory>

class TestConnectionHelper : public QObject
{
    Q_OBJECT
private slots:
    void clearDisconnectsAndHolderStaysUsable()
    {
        QObject sender;
        int hits = 0;
        ConnectionHelper h;
        h << QObject::connect(&sender, &QObject::objectNameChanged, [&] { ++hits; });
        // Two separate connections to the same signal, so one name change counts 2.
        h << QObject::connect(&sender, &QObject::objectNameChanged, [&] { ++hits; });
        sender.setObjectName("a");
        QCOMPARE(hits, 2);

        h.clear();
        h.clear(); // clearing twice is harmless
        QCOMPARE(h.count(), 0);
        sender.setObjectName("b");
        QCOMPARE(hits, 2);

        // After clear() the helper takes new connections, which work as before.
        h << QObject::connect(&sender, &QObject::objectNameChanged, [&] { ++hits; });
        sender.setObjectName("c");
        QCOMPARE(hits, 3);
    }

    void destructionDisconnectsEvenAfterSenderIsGone()
    {
        QObject sender;
        int hits = 0;
        {
            ConnectionHelper h;
            h << QObject::connect(&sender, &QObject::objectNameChanged, [&] { ++hits; });
        }
        sender.setObjectName("x");
        QCOMPARE(hits, 0);

        auto gone = std::make_unique<QObject>();
        auto h = std::make_unique<ConnectionHelper>();
        *h << QObject::connect(gone.get(), &QObject::objectNameChanged, [&] { ++hits; });
        // The sender is destroyed first, so its connection is already gone when the helper later
        // destroys itself.
        gone.reset();
        h.reset(); // must not crash
        QCOMPARE(hits, 0);
    }
};

KR_TEST_MAIN(TestConnectionHelper)
#include "tst_connectionhelper.moc"
