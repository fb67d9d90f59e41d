// AmplifierChannel: text, JSON and EDF prefiltering forms, offered filter
// values, field numbers, and ownership of the filter objects.

#include "KrTest.h"

#include "signal/filters/ButterworthFilter.h"
#include "signal/filters/NotchFilter.h"
#include "signal/montage/AmplifierChannel.h"

#include <QJsonDocument>

#include <clocale>

class TestAmplifierChannel : public QObject
{
    Q_OBJECT

private slots:
    // Constructor defaults, the text form of a default channel, the size of the value tables and
    // the filter values offered.
    void defaultsAndRanges()
    {
        AmplifierChannel c;
        QCOMPARE(c.getIndex(), 0);
        QCOMPARE(c.getChannelType(), EEG);
        QCOMPARE(c.getScale(), 1.0f);
        QCOMPARE(c.getGroup1(), 0u);
        QCOMPARE(c.getFilterRef().samplingFrequency, 100.0f);
        // The text form lists nine fields in this fixed order with a trailing newline; every later
        // test relies on that order.
        QCOMPARE(c.makeTextView(), QByteArray("index=0;name=;type=EEG;g1=0;g2=0;scale=1;LPF=0;HPF=0;BSO=0\n"));
        QCOMPARE(AmplifierChannel::st_GroupRange.size(), 137);
        QCOMPARE(AmplifierChannel::st_GroupRange.last(), QStringLiteral("136"));
        // This table's first entry carries a trailing space, while getLPFValues offers plain "0".
        QCOMPARE(AmplifierChannel::st_LPFRange.first(), QStringLiteral("0 "));
        QCOMPARE(AmplifierChannel::st_TypeRange.size(), 8);
        QCOMPARE(c.getLPFValues(), (QStringList{"0", "20", "30", "40", "50", "60", "70"}));
        QCOMPARE(c.getHPFValues(), (QStringList{"0", "0.5", "1", "2", "5", "10", "20", "50"}));
        QCOMPARE(c.getBSFValues(), (QStringList{"0", "50", "60"}));

        // The constructor takes index, scale and type; a scale of 0 is kept as given.
        AmplifierChannel e(7u, 0.0f, ECG);
        QCOMPARE(e.getIndex(), 7);
        QCOMPARE(e.getScale(), 0.0f);
        QCOMPARE(e.getTextType(), QStringLiteral("ECG"));
    }

    void textForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<uint>("g2");
        QTest::addColumn<float>("scale");
        QTest::addColumn<float>("lpf");
        QTest::addColumn<float>("hpf");
        QTest::addColumn<float>("bsf");
        // Each row gives a text form and the fields the constructor is expected to read from it.
        QTest::newRow("documented example")
            << "index=3;name=ECG;type=ECG;g1=0;g2=0;scale=1.5;LPF=0;HPF=0;BSO=0\n" << 3 << "ECG" << int(ECG) << 0u
            << 1.5f << 0.0f << 0.0f << 0.0f;
        QTest::newRow("all fields") << "index=-2;name=Chest 1;type=Resp;g1=4;g2=9;scale=0.25;LPF=70;HPF=0.5;BSO=50"
                                    << -2 << "Chest 1" << int(Resp) << 9u << 0.25f << 70.0f << 0.5f << 50.0f;
        // Keys are not looked at: each slot takes the text after its '='. "X" in the index slot
        // reads 0 and "5" lands in the name.
        QTest::newRow("keys in another order go by position")
            << "name=X;index=5;type=EMG;g1=0;g2=0;scale=2;LPF=1;HPF=2;BSO=3" << 0 << "5" << int(EMG) << 0u << 2.0f
            << 1.0f << 2.0f << 3.0f;
        // With fewer than nine items the constructor keeps the defaults: index 0, empty name, EEG,
        // scale 1.
        QTest::newRow("six items change nothing") << "index=3;name=A;type=ECG;g1=1;g2=2;scale=3" << 0 << ""
                                                  << int(EEG) << 0u << 1.0f << 0.0f << 0.0f << 0.0f;
        // The type is matched case by case, so "ecg" is not found and the type stays EEG.
        QTest::newRow("type in lower case") << "index=1;name=a;type=ecg;g1=0;g2=0;scale=1;LPF=0;HPF=0;BSO=0" << 1
                                            << "a" << int(EEG) << 0u << 1.0f << 0.0f << 0.0f << 0.0f;
        // -1 in the g2 slot wraps to 4294967295 as an unsigned value.
        QTest::newRow("g2 -1") << "index=1;name=a;type=PPG;g1=0;g2=-1;scale=1;LPF=0;HPF=0;BSO=0" << 1 << "a"
                               << int(PPG) << 4294967295u << 1.0f << 0.0f << 0.0f << 0.0f;
        // The same value written as 4294967295 reads 0, so g2 does not survive writing and reading
        // back.
        QTest::newRow("g2 4294967295 reads 0") << "index=1;name=a;type=PPG;g1=0;g2=4294967295;scale=1;LPF=0;HPF=0;BSO=0"
                                               << 1 << "a" << int(PPG) << 0u << 1.0f << 0.0f << 0.0f << 0.0f;
        // Non-numbers and empty values read 0, "1e1" reads 10, and spaces around " 60 " are
        // accepted.
        QTest::newRow("text in numbers") << "index=x;name=a;type=GSR;g1=0;g2=0;scale=big;LPF=;HPF=1e1;BSO= 60 \n"
                                         << 0 << "a" << int(GSR) << 0u << 0.0f << 0.0f << 10.0f << 60.0f;
        // The ';' inside the name makes ten items: "b" takes the type slot (EEG), "ECG" the g1
        // slot, the g2 value the scale slot (0), scale's 2 the LPF slot, and the tenth item is
        // ignored.
        QTest::newRow("name with ; shifts fields")
            << "index=1;name=a;b;type=ECG;g1=0;g2=0;scale=2;LPF=0;HPF=0;BSO=0" << 1 << "a" << int(EEG) << 0u << 0.0f
            << 2.0f << 0.0f << 0.0f;
    }

    void textForm()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(uint, g2);
        QFETCH(float, scale);
        QFETCH(float, lpf);
        QFETCH(float, hpf);
        QFETCH(float, bsf);
        const AmplifierChannel c(text);
        QCOMPARE(c.getIndex(), index);
        QCOMPARE(c.getName(), name);
        QCOMPARE(int(c.getChannelType()), type);
        QCOMPARE(c.getGroup2(), g2);
        QCOMPARE(c.getScale(), scale);
        QCOMPARE(c.getLPF(), lpf);
        QCOMPARE(c.getHPF(), hpf);
        QCOMPARE(c.getBSF(), bsf);
    }

    // Text round trip: a non-ASCII name survives UTF-8, and the second text form equals the first.
    void textRoundTrip()
    {
        AmplifierChannel c(12u, 0.123456789f, Temp);
        c.setChannelName(QStringLiteral("Температура"));
        c.setGroup1(136);
        c.setGroup2(3);
        c.setLPF(35.5f);
        c.setHPF(0.05f);
        c.setBSF(60);
        const QByteArray text = c.makeTextView();
        QVERIFY(text.endsWith('\n'));
        const AmplifierChannel back(QString::fromUtf8(text));
        QCOMPARE(back.getIndex(), 12);
        QCOMPARE(back.getName(), c.getName());
        QCOMPARE(back.getChannelType(), Temp);
        QCOMPARE(back.getGroup1(), 136u);
        QCOMPARE(back.getGroup2(), 3u);
        // 0.123456789 is written with six significant digits, so it comes back as 0.123457.
        QCOMPARE(back.getScale(), 0.123457f); // six significant digits
        QCOMPARE(back.getLPF(), 35.5f);
        QCOMPARE(back.getHPF(), 0.05f);
        QCOMPARE(back.getBSF(), 60.0f);
        QCOMPARE(back.makeTextView(), text);

        // Group 2 of -1 comes back as 0 through the text form.
        AmplifierChannel g(QStringLiteral("index=1;name=a;type=EEG;g1=0;g2=-1;scale=1;LPF=0;HPF=0;BSO=0"));
        // The wrapped -1 is written as 4294967295, and reading that text gives 0, as in the "g2
        // 4294967295 reads 0" row.
        QVERIFY(g.makeTextView().contains("g2=4294967295"));
        QCOMPARE(AmplifierChannel(QString::fromUtf8(g.makeTextView())).getGroup2(), 0u);
    }

    // JSON round trip: G2 is stored as a signed -1 and type as its number (ECG is 1); parsing the
    // serialised object restores the same text form and the unsigned g2.
    void jsonForm()
    {
        AmplifierChannel c(4u, 2.5f, ECG);
        c.setChannelName(QStringLiteral("V1"));
        c.setGroup1(7);
        c.setGroup2(unsigned(-1));
        c.setLPF(40);
        c.setHPF(0.5f);
        c.setBSF(50);
        const QJsonObject o = c.toJson();
        QCOMPARE(o.value("G2").toInt(), -1);
        QCOMPARE(o.value("type").toInt(), 1);
        const AmplifierChannel back(QJsonDocument::fromJson(QJsonDocument(o).toJson()).object());
        QCOMPARE(back.makeTextView(), c.makeTextView());
        QCOMPARE(back.getGroup2(), 4294967295u);

        // Missing keys give 0 or empty; a missing scale is 0, not 1.
        const AmplifierChannel empty{QJsonObject()};
        // The JSON form gives a missing scale 0, unlike the text default of 1.
        QCOMPARE(empty.getScale(), 0.0f);
        QCOMPARE(empty.getIndex(), 0);
        QVERIFY(empty.getName().isEmpty());
        QCOMPARE(empty.getLPF(), 0.0f);
        // Type 42 is outside the type table, and an index given as the string "7" is not
        // converted, so it reads 0.
        const AmplifierChannel odd(QJsonObject{{"type", 42}, {"index", "7"}, {"filters", 3}});
        QCOMPARE(odd.getTextType(), QString()); // outside the table
        QCOMPARE(odd.getIndex(), 0);
    }

    // A low-pass value that is not offered, 25, is inserted in order and becomes the current index
    // 2.
    void offeredValues()
    {
        AmplifierChannel c;
        c.setLPF(25);
        QCOMPARE(c.getLPFValues(), (QStringList{"0", "20", "25", "30", "40", "50", "60", "70"}));
        QCOMPARE(c.getCurrentIndexLPF(), 2);
        c.setLPF(20);
        // The 25 inserted earlier stays offered, so the list keeps eight entries and 20 sits at
        // index 1.
        QCOMPARE(c.getLPFValues().size(), 8);
        QCOMPARE(c.getCurrentIndexLPF(), 1);
        // Field 7 in the text order is HPF; setting it this way does not add "3" to the offered
        // values, so the current index falls back to 0.
        c.setCurrentValue(7, QStringLiteral("3"));
        QCOMPARE(c.getHPF(), 3.0f);
        QVERIFY(!c.getHPFValues().contains("3"));
        QCOMPARE(c.getCurrentIndexHPF(), 0);
        c.setBSF(60);
        // 60 is index 2 of {0, 50, 60}.
        QCOMPARE(c.getCurrentIndexBSF(), 2);
    }

    // Both operations number the fields in the order of the text form, so a
    // value read with getTextValue(n) sets the same field with setCurrentValue(n).
    void fieldNumbersAgree()
    {
        // For each field n, getTextValue(n) equals the text after '=' in item n, and copying all
        // nine rebuilds the same text form.
        AmplifierChannel src(QStringLiteral("index=9;name=Lead;type=EOG;g1=3;g2=4;scale=0.5;LPF=30;HPF=1;BSO=60"));
        const QStringList items = QString::fromUtf8(src.makeTextView()).trimmed().split(';');
        QCOMPARE(items.size(), 9);
        AmplifierChannel dst;
        for (int n = 0; n < 9; ++n) {
            QCOMPARE(src.getTextValue(n), items[n].section('=', 1));
            dst.setCurrentValue(n, src.getTextValue(n));
        }
        QCOMPARE(dst.makeTextView(), src.makeTextView());
        // Numbers outside 0 to 8 read empty, and setting field 9 changes nothing.
        QCOMPARE(src.getTextValue(9), QString());
        QCOMPARE(src.getTextValue(-1), QString());
        dst.setCurrentValue(9, QStringLiteral("1"));
        QCOMPARE(dst.makeTextView(), src.makeTextView());
    }

    void filterText()
    {
        AmplifierChannel c;
        c.setHPF(0.5f);
        c.setLPF(70);
        c.setBSF(50);
        // HP, LP and BS in that order, each with six decimals.
        QCOMPARE(c.getTextFilterView(), QStringLiteral("HP:0.500000;LP:70.000000;BS:50.000000;"));
        // Changed some other way: the text built before stays.
        c.getFilterRef().LPF = 40;
        c.setCurrentValue(8, QStringLiteral("60"));
        QCOMPARE(c.getTextFilterView(), QStringLiteral("HP:0.500000;LP:70.000000;BS:50.000000;"));
        c.setLPF(40);
        QCOMPARE(c.getTextFilterView(), QStringLiteral("HP:0.500000;LP:40.000000;BS:60.000000;"));
    }

    // The text forms do not follow the locale (decimal point, never comma).
    void textFormsIgnoreLocale()
    {
        // Both the Qt default locale and the C locale are changed; both are restored before any
        // check, since a failing QVERIFY returns from the slot at once.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // Copied into a QByteArray because the string setlocale returns can be overwritten by its
        // next call.
        const QByteArray old = std::setlocale(LC_ALL, nullptr);
        // A null result means the C locale is not installed; the test goes on under the Russian Qt
        // locale only.
        if (!std::setlocale(LC_ALL, "ru_RU.UTF-8"))
            qInfo("ru_RU.UTF-8 is not installed; checking under the Qt locale only");
        AmplifierChannel c;
        c.setScale(1.5f);
        c.setHPF(0.5f);
        const QByteArray text = c.makeTextView();
        const QString filters = c.getTextFilterView();
        const AmplifierChannel back(QStringLiteral("index=1;name=a;type=EEG;g1=0;g2=0;scale=2.5;LPF=0;HPF=0;BSO=0"));
        std::setlocale(LC_ALL, old.constData());
        QLocale::setDefault(before);
        QVERIFY(text.contains("scale=1.5"));
        QCOMPARE(filters, QStringLiteral("HP:0.500000;LP:0.000000;BS:0.000000;"));
        QCOMPARE(back.getScale(), 2.5f);
    }

    // With only BSF set, one NotchFilter is built, with the same numerator as NotchFilter(250, 50,
    // 1); filling again replaces it and does not append.
    void filterObjects()
    {
        AmplifierChannel c;
        AmplifierChannel::Filters &f = c.getFilterRef();
        f.BSF = 50;
        f.samplingFrequency = 250;
        f.fillFilterList();
        QCOMPARE(f.filterList.size(), 1);
        auto *notch = qobject_cast<NotchFilter *>(f.filterList[0]);
        QVERIFY(notch);
        NotchFilter expected(250, 50, 1);
        QCOMPARE(notch->filter->numerator, expected.filter->numerator);
        f.fillFilterList();
        QCOMPARE(f.filterList.size(), 1);

        f.clearFilterList();
        f.LPF = 40;
        f.HPF = 0.5f;
        f.fillFilterList();
        // Low-pass, high-pass and notch, in that order.
        QCOMPARE(f.filterList.size(), 3);
        auto *lp = qobject_cast<ButterworthFilter *>(f.filterList[0]);
        auto *hp = qobject_cast<ButterworthFilter *>(f.filterList[1]);
        QVERIFY(lp && hp);
        QCOMPARE(lp->type, AbstractFilter::LowPass);
        QCOMPARE(hp->type, AbstractFilter::HighPass);
        QVERIFY(qobject_cast<NotchFilter *>(f.filterList[2]));

        // Copies never share filter objects; each list owns its own.
        AmplifierChannel copy(&c);
        // Copying from a pointer copies the values and the sampling frequency but none of the
        // filter objects.
        QVERIFY(copy.getFilterRef().filterList.isEmpty());
        QCOMPARE(copy.getFilterRef().samplingFrequency, 250.0f);
        QCOMPARE(copy.getLPF(), 40.0f);
        AmplifierChannel byValue = c;
        QVERIFY(byValue.getFilterRef().filterList.isEmpty());
        byValue.getFilterRef().fillFilterList();
        // byValue filled its own list at the previous line; assigning from c empties it again.
        byValue = c; // assignment drops the target's own objects
        QVERIFY(byValue.getFilterRef().filterList.isEmpty());
        // A move hands the three filter objects over and leaves the source list empty.
        AmplifierChannel::Filters moved = std::move(f);
        QCOMPARE(moved.filterList.size(), 3);
        QVERIFY(f.filterList.isEmpty());

        // setFilterData copies only the three values.
        AmplifierChannel d;
        AmplifierChannel::Filters values;
        values.LPF = 30;
        values.HPF = 2;
        values.BSF = 60;
        values.samplingFrequency = 1000;
        d.setFilterData(values);
        QCOMPARE(d.getLPF(), 30.0f);
        QCOMPARE(d.getBSF(), 60.0f);
        // The sampling frequency is not copied and stays at the default 100.
        QCOMPARE(d.getFilterRef().samplingFrequency, 100.0f);
    }
};

KR_TEST_MAIN(TestAmplifierChannel)
#include "tst_amplifierchannel.moc"
