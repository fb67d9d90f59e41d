// Montage (record montage): JSON and text forms, ownership of channels and
// filter objects, lookups and the sampling frequency.

#include "KrTest.h"

#include "signal/filters/ButterworthFilter.h"
#include "signal/montage/Montage.h"

#include <QJsonArray>

namespace {

// Returns a heap channel with scale 1.0. Once it is passed in, the montage or list that receives
// it owns it.
AmplifierChannel *channel(int index, const QString &name, ChannelType type)
{
    auto *c = new AmplifierChannel(unsigned(index), 1.0f, type);
    c->setChannelName(name);
    return c;
}

// Three channels with indices 0 to 2 and the types ECG, Resp, ECG. The montage takes ownership of
// them, and the caller owns the montage.
Montage *threeChannels()
{
    return new Montage(QList<AmplifierChannel *>{channel(0, "I", ECG), channel(1, "Resp", Resp),
                                                 channel(2, "II", ECG)});
}

} // namespace

class TestMontage : public QObject
{
    Q_OBJECT

private slots:
    // The file name comes from "name": ".xml" is appended unless the name already contains ".xml".
    // The match is case sensitive, so "ECG.XML" still gets the suffix, and an empty name gives
    // ".xml".
    void fileNameFromJsonName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "ECG" << "ECG.xml";
        QTest::newRow("has .xml") << "ECG.xml" << "ECG.xml";
        QTest::newRow(".xml before another extension") << "ECG.xml.bak" << "ECG.xml.bak";
        QTest::newRow("capital extension") << "ECG.XML" << "ECG.XML.xml";
        QTest::newRow("empty") << "" << ".xml";
    }

    void fileNameFromJsonName()
    {
        QFETCH(QString, name);
        QFETCH(QString, fileName);
        // The "file_name" key is passed but never used: the file name always follows "name".
        Montage m(QJsonObject{{"name", name}, {"file_name", "other.xml"}});
        QCOMPARE(m.getMontageName(), name);
        QCOMPARE(m.getMontageFileName(), fileName);
        QCOMPARE(m.toJson().value("file_name").toString(), fileName);
        m.setMontageName(QStringLiteral("renamed"));
        // Renaming afterwards leaves the file name as it was when the montage was read.
        QCOMPARE(m.getMontageFileName(), fileName);
    }

    void jsonRoundTrip()
    {
        std::unique_ptr<Montage> m(threeChannels());
        m->fromJson(QJsonObject{{"name", "Belt"}});
        (*m)[1]->setLPF(30);
        (*m)[1]->setGroup2(unsigned(-1));
        const QJsonObject o = m->toJson();
        QCOMPARE(o.value("chan_list").toArray().size(), 3);
        Montage back(o);
        QCOMPARE(back.getMontageName(), QStringLiteral("Belt"));
        QCOMPARE(back.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(back[i]->makeTextView(), (*m)[i]->makeTextView());
        QCOMPARE(back.getType(), 0);

        // Channels from JSON are appended; missing keys leave the montage as it was;
        // an element that is not an object gives a channel read from an empty object.
        back.fromJson(QJsonObject{{"chan_list", QJsonArray{7, QJsonObject{{"name", "x"}}}}});
        // The non-object element 7 becomes a channel read from an empty object, whose scale is 0.
        QCOMPARE(back.size(), 5);
        QCOMPARE(back[3]->getScale(), 0.0f);
        QCOMPARE(back[4]->getName(), QStringLiteral("x"));
        QCOMPARE(back.getMontageName(), QStringLiteral("Belt"));
        // A "chan_list" that is not an array is ignored.
        back.fromJson(QJsonObject{{"chan_list", "not an array"}});
        QCOMPARE(back.size(), 5);
    }

    void textForm()
    {
        std::unique_ptr<Montage> m(threeChannels());
        QByteArray text;
        for (int i = 0; i < m->size(); ++i)
            text += (*m)[i]->makeTextView();
        Montage back(QString::fromUtf8(text)); // ends in "\n": no channel for the empty last part
        QCOMPARE(back.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(back[i]->makeTextView(), (*m)[i]->makeTextView());
        // The call replaces the list. The leading empty lines give no channels.
        back.makeNewListFromFile(QStringLiteral("\n\nindex=5;name=z;type=EMG;g1=0;g2=0;scale=1;LPF=0;HPF=0;BSO=0"));
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0]->getIndex(), 5);
        // An empty string clears the list.
        back.makeNewListFromFile(QString());
        QVERIFY(back.empty());
    }

    void listOperations()
    {
        std::unique_ptr<Montage> m(threeChannels());
        // Indexing outside 0 to size()-1 returns nullptr instead of failing.
        QVERIFY((*m)[3] == nullptr);
        QVERIFY((*m)[-1] == nullptr);
        QCOMPARE(m->getChannelNames(), (QStringList{"I", "Resp", "II"}));
        QCOMPARE(m->getIndexByName("II"), 2);
        // Name lookup is case sensitive, and a miss gives -1.
        QCOMPARE(m->getIndexByName("ii"), -1);
        // The ECG channels sit at positions 0 and 2, but the set holds 1 and 3: positions counted
        // from one.
        QCOMPARE(m->getECGChannel(), (QSet<int>{1, 3}));
        QCOMPARE(m->getData()[1]->getName(), QStringLiteral("Resp"));

        // Renumbers the channel indices to positions counted from one.
        m->rebuildMontageChannelList();
        for (int i = 0; i < 3; ++i)
            QCOMPARE((*m)[i]->getIndex(), i + 1);

        // erase hands the channel back and returns the one now at that index.
        AmplifierChannel *resp = (*m)[1];
        // erase removes the channel without deleting it, so the test deletes resp itself.
        AmplifierChannel *next = m->erase(1);
        QCOMPARE(next, (*m)[1]);
        QCOMPARE(next->getName(), QStringLiteral("II"));
        QVERIFY(m->erase(5) == nullptr);
        AmplifierChannel *two = (*m)[1];
        QVERIFY(m->erase(1) == nullptr); // the last one: nothing stands there now
        delete two;
        delete resp;
        QCOMPARE(m->size(), 1);
        m->insert(0, channel(9, "first", EEG));
        // An index past the end is clamped to size(), so the channel is appended. The nullptr
        // insert below adds nothing.
        m->insert(99, channel(9, "last", EEG)); // limited to size()
        m->insert(0, nullptr);
        QCOMPARE(m->getChannelNames(), (QStringList{"first", "I", "last"}));
        // An out-of-range index is ignored.
        m->removeChannel(7);
        m->removeChannel(0);
        QCOMPARE(m->getChannelNames(), (QStringList{"I", "last"}));

        QList<ChannelData> data(5);
        // The data list is resized to the montage's size, here from 5 entries to 2.
        m->makeChannelDataList(data);
        QCOMPARE(data.size(), 2);
        QCOMPARE(data[1].name, QStringLiteral("last"));

        Montage empty;
        // resize on an empty montage leaves it empty.
        empty.resize(10);
        QCOMPARE(empty.size(), 0);
        QVERIFY(empty.empty());
    }

    void copyAndMove()
    {
        std::unique_ptr<Montage> m(threeChannels());
        (*m)[0]->getFilterRef().LPF = 40;
        m->createChannelFilterList();
        QList<AmplifierChannel *> list{channel(0, "old", EEG), channel(1, "older", EEG)};
        // The list ends up with deep copies of the montage's channels, without any filter objects.
        m->copyChannels(list); // deletes the two old ones (checked under LeakSanitizer)
        QCOMPARE(list.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(list[i] != (*m)[i]);
            QCOMPARE(list[i]->makeTextView(), (*m)[i]->makeTextView());
            QVERIFY(list[i]->getFilterRef().filterList.isEmpty());
        }
        QCOMPARE((*m)[0]->getFilterRef().filterList.size(), 1);
        // A list holding the montage's own channels: those stay the montage's.
        QList<AmplifierChannel *> own{(*m)[0]};
        // The montage's own channel is not deleted. The list gets a copy, which the test deletes
        // below.
        m->copyChannels(own);
        QCOMPARE((*m)[0]->getName(), QStringLiteral("I"));
        qDeleteAll(own);
        qDeleteAll(list);

        // The moved-from montage is left empty, with an empty name and a sample frequency of 0.
        Montage moved(std::move(*m));
        QCOMPARE(moved.size(), 3);
        QCOMPARE(m->size(), 0);
        QVERIFY(m->getMontageName().isEmpty());
        QCOMPARE(m->getCurrentSampleFreq(), 0.0f);
    }

    void sampleFrequencyAndFilters()
    {
        std::unique_ptr<Montage> m(threeChannels());
        (*m)[0]->getFilterRef().LPF = 40;
        (*m)[0]->getFilterRef().HPF = 0.5f;
        (*m)[2]->getFilterRef().BSF = 50;
        // The rate is pushed into every channel's filter settings.
        m->setCurrentSampleFreq(250);
        QCOMPARE(m->getCurrentSampleFreq(), 250.0f);
        for (int i = 0; i < 3; ++i)
            QCOMPARE((*m)[i]->getFilterRef().samplingFrequency, 250.0f);
        // One filter object is built per nonzero setting: LPF and HPF give 2 on channel 0, BSF
        // gives 1 on channel 2, and none for channel 1.
        m->createChannelFilterList();
        QCOMPARE((*m)[0]->getFilterRef().filterList.size(), 2);
        QCOMPARE((*m)[1]->getFilterRef().filterList.size(), 0);
        QCOMPARE((*m)[2]->getFilterRef().filterList.size(), 1);
        m->createChannelFilterList(); // builds nothing more
        QCOMPARE((*m)[0]->getFilterRef().filterList.size(), 2);

        // Filter objects built for 250 Hz are built again for the new rate.
        m->setCurrentSampleFreq(500);
        const auto *lp = qobject_cast<ButterworthFilter *>((*m)[0]->getFilterRef().filterList.value(0));
        QVERIFY(lp);
        // A filter built directly at 500 Hz with the same arguments gives the expected first-stage
        // gain.
        ButterworthFilter at500(AbstractFilter::LowPass, 4, 500, 40, 40);
        QCOMPARE(lp->firstStage->gain, at500.firstStage->gain);
        m->setCurrentSampleFreq(0);
        QCOMPARE((*m)[0]->getFilterRef().samplingFrequency, 0.0f);
        // At rate 0 the rebuilt filters pass samples unchanged rather than fail.
        for (AbstractFilter *f : (*m)[0]->getFilterRef().filterList)
            QCOMPARE(f->InternalProcess(1.25f), 1.25f);

        // Deletes the filter objects and leaves every list empty.
        m->removeChannelFilterList();
        for (int i = 0; i < 3; ++i)
            QVERIFY((*m)[i]->getFilterRef().filterList.isEmpty());
        m->createChannelFilterList(); // left for the destructor to delete
    }
};

KR_TEST_MAIN(TestMontage)
#include "tst_montage.moc"
