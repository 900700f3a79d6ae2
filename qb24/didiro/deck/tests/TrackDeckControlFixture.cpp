#include "didiro/deck/tests/TrackDeckControlFixture.h"

#include "didiro/deck/DeckProperties.h"
#include "didiro/events/NudgeEvents.h"
#include "didiro/events/PlatterEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/RampDownEvents.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/SeekEvents.h"
#include "didiro/events/SlipModeEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/transport/PlayCueControl.h"
#include "didiro/transport/PlayPauseCueStutterMachine.h"
#include "didiro/readers/MetaDataReader.h"
#include "didiro/readers/TrackFileMetaData.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QThreadPool>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <chrono>
#include <cmath>
#include <type_traits>

namespace tdc {

// ---- Track data
// -----------------------------------------------------------------------------------

TaggedTrackData::TaggedTrackData(const QString& path, std::shared_ptr<zulFileFactory> fileFactory)
    : ITrackData(path, fileFactory)
{
    TrackFileMetaData record;
    if (fileFactory &&
        MetaDataReader::readMetaData(path, *fileFactory, record, MetaDataReader::NoPictures)) {
        m_title = record.title;
        m_artist = record.artist;
        m_genre = record.genre;
        m_keyText = record.key;
        bool ok = false;
        const double bpm = record.bpm.toDouble(&ok);
        if (ok)
            m_bpm = bpm;
    }
}

zul::refptr<BeatGrid> TaggedTrackData::beatGrid() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_grid;
}

void TaggedTrackData::setBeatGrid(zul::refptr<BeatGrid> grid, bool)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_grid = std::move(grid);
    }
    emit beatDataChanged();
}

zul::refptr<ITrackData> TaggedTrackDataFactory::createTrackData(const QString& path)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_waiting;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_gateOpen; });
    --m_waiting;
    zul::refptr<TaggedTrackData>& data = m_made[path];
    if (!data)
        data = zul::make_ref<TaggedTrackData>(path, fileFactory());
    return zul::refptr<ITrackData>(data.get());
}

void TaggedTrackDataFactory::closeGate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gateOpen = false;
}

void TaggedTrackDataFactory::openGate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gateOpen = true;
    m_changed.notify_all();
}

bool TaggedTrackDataFactory::waitForWaitingRequest()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_waiting > 0; });
}

zul::refptr<TaggedTrackData> TaggedTrackDataFactory::trackDataFor(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_made.find(path);
    return it == m_made.end() ? zul::refptr<TaggedTrackData>() : it->second;
}

// ---- Event log
// ------------------------------------------------------------------------------------

namespace {
template <class E>
auto valueOf(E& e, int) -> decltype(double(e.value))
{
    return double(e.value);
}
template <class E>
double valueOf(E&, long)
{
    return 0.0;
}
double valueOf(TimeStretchingEvents::KeyLockActive& e, int)
{
    return e.keyLockActive ? 1.0 : 0.0;
}
double valueOf(PlaybackEvents::DirectionChange& e, int)
{
    return double(e.direction) + (e.momentary ? 10.0 : 0.0);
}
double valueOf(RampDownEvents::ChangeRampTime& e, int)
{
    return e.rampTime;
}
} // namespace

EventLog::EventLog(EventManager& manager) : m_manager(manager)
{
    add<TimeStretchingEvents::KeyLockActive>("KeyLockActive");
    add<TimeStretchingEvents::PitchChanged>("PitchChanged");
    add<NudgeEvents::Start>("NudgeStart");
    add<NudgeEvents::Stop>("NudgeStop");
    add<NudgeEvents::Nudge>("Nudge");
    add<PlaybackEvents::DirectionChange>("DirectionChange");
    add<PlaybackEvents::TempoChange>("TempoChange");
    add<SeekEvents::ForwardStart>("SeekForwardStart");
    add<SeekEvents::ForwardStop>("SeekForwardStop");
    add<MotorStateChangeEvent>("MotorState");
    add<RampDownEvents::ChangeRampTime>("RampTime");
    add<SlipModeEvents::ActiveChangeEvent>("SlipActive");
    add<ScratchEvents::StartMovePaused>("StartMovePaused");
}

EventLog::~EventLog()
{
    for (auto& remove : m_removers)
        remove();
}

template <class E>
void EventLog::add(const char* name)
{
    m_manager.addHandler(this, &EventLog::record<E>);
    m_removers.push_back([this]() { m_manager.removeHandler(this, &EventLog::record<E>); });
    // The brake time goes to the completion handlers (the idle side hands it to the audio side).
    if (std::is_same<E, RampDownEvents::ChangeRampTime>::value) {
        m_manager.addCompletionHandler(this, &EventLog::record<E>);
        m_removers.push_back(
            [this]() { m_manager.removeCompletionHandler(this, &EventLog::record<E>); });
    }
    m_labels[typeid(E).name()] = name;
}

template <class E>
void EventLog::record(E& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string name = m_labels[typeid(E).name()];
    m_names.push_back(name);
    m_values.emplace(name, valueOf(event, 0));
}

std::vector<std::string> EventLog::names() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_names;
}

std::vector<double> EventLog::values(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<double> out;
    auto range = m_values.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

void EventLog::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_names.clear();
    m_values.clear();
}

// ---- Fixture
// --------------------------------------------------------------------------------------

ControlFixture::ControlFixture(const DeckSetup& setup, int decks)
    : translators(new BrellixTranslatorFactory), map(new BrellixStateMap(translators.get()))
{
    setPathText("/Configuration/NumberOfDecks", QString::number(setup.numberOfDecks));
    for (const auto& entry : setup.configuration)
        setPathText("/Configuration/" + entry.first, entry.second);
    map->getProperty("/Client/SupportedFileTypes")
        ->setState(State::makeStringList(setup.supportedTypes));

    timer = zul::make_ref<BrellixTimer>(map.get(), unsigned(setup.numberOfDecks));
    timer->setTaskStacksEnabled(true);
    didiro = zul::make_ref<RefcountedStateNode>(nullptr, "Didiro", map.get());
    factory = zul::make_ref<TaggedTrackDataFactory>();
    deviceHost = zul::make_ref<TestDeviceHost>();
    autoPlay = zul::make_ref<TestAutoPlay>();
    streamInfo.setSampleRate(44100.0f);
    streamInfo.setBlockSize(256);

    std::vector<zul::weakptr<Deck>> all;
    for (int i = 0; i < decks; ++i) {
        auto node = zul::make_ref<RefcountedStateNode>(didiro.get(), "Deck" + std::to_string(i + 1),
                                                       map.get());
        auto slider = zul::make_ref<SpeedSliderControl>(node.get(), map.get(), i);
        auto control = zul::make_ref<TrackDeckControl>(
            factory, node.get(), i, map.get(), timer.get(), slider,
            zul::refptr<MixerChannelControl>(), autoPlay, deviceHost);
        slider->setTrackDeckControl(control);
        node->addChild(control.get());
        control->getTrackDeck()->setStreamInfo(&streamInfo);
        deckNodes.push_back(node);
        sliders.push_back(slider);
        controls.push_back(control);
        all.emplace_back(control);
    }
    for (const auto& control : controls)
        control->setOtherDecks(all);
}

ControlFixture::~ControlFixture()
{
    // Tasks still queued for the controls (on the global pool) end first: they hold references,
    // and the last one must not go after the deck nodes, on a pool thread.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    for (auto& control : controls) {
        // The deck's last events complete before the control goes.
        control->getTrackDeck()->idle();
        control->detachFromParent(false);
    }
    controls.clear();
    sliders.clear();
    deckNodes.clear();
    QCoreApplication::processEvents();
}

Property* ControlFixture::prop(const std::string& name, int deck) const
{
    return map->getProperty("/Didiro/Deck" + std::to_string(deck + 1) + "/Track/" + name);
}

Property* ControlFixture::at(const std::string& path) const
{
    return map->getProperty(path);
}

void ControlFixture::setPathText(const std::string& path, const QString& value) const
{
    map->getProperty(path)->setState(State::makeString(value));
}

QString ControlFixture::text(const std::string& name, int deck) const
{
    return deckprops::text(zul::refptr<Property>(prop(name, deck)));
}

void ControlFixture::setText(const std::string& name, const QString& value, int deck) const
{
    deckprops::setText(zul::refptr<Property>(prop(name, deck)), value);
}

bool ControlFixture::isOn(const std::string& name, int deck) const
{
    return deckprops::isOn(zul::refptr<Property>(prop(name, deck)));
}

void ControlFixture::setOn(const std::string& name, bool on, int deck) const
{
    deckprops::setOn(zul::refptr<Property>(prop(name, deck)), on);
}

int ControlFixture::integer(const std::string& name, int deck) const
{
    return deckprops::integer(zul::refptr<Property>(prop(name, deck)));
}

float ControlFixture::unnormalized(const std::string& name, int deck) const
{
    return deckprops::unnormalized(zul::refptr<Property>(prop(name, deck)));
}

bool ControlFixture::editable(const std::string& name, int deck) const
{
    return deckprops::editable(zul::refptr<Property>(prop(name, deck)));
}

void ControlFixture::pump()
{
    QCoreApplication::processEvents();
    timer->deliverTicks();
    for (auto& control : controls) {
        float l = 0.0f, r = 0.0f;
        float* channels[2] = {&l, &r};
        control->getTrackDeck()->process(nullptr, 2, channels, 0);
        control->getTrackDeck()->idle();
    }
    QCoreApplication::processEvents();
}

bool ControlFixture::waitFor(const std::function<bool()>& condition, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pump();
        QThread::yieldCurrentThread();
    }
    return true;
}

bool ControlFixture::load(const QString& path, int deck)
{
    // The outcome of an earlier load is not this load's.
    setOn("SongLoadingFailed", false, deck);
    setText("TrackName", path, deck);
    const bool ended = waitFor([&] {
        // Loaded as the transport sees it too: its machine has left "Unloaded" (a press before
        // that would find no track).
        const zul::refptr<PlayCueControl> transport = control(deck).playCueControl();
        const bool transportLoaded = !transport || transport->currentMachineState() !=
                                                       PlayPauseCueStutterMachine::UnloadedId;
        return (isOn("SongLoaded", deck) && !isOn("SongLoading", deck) &&
                control(deck).pendingTaskCount() == 0 && transportLoaded) ||
               isOn("SongLoadingFailed", deck);
    });
    // Let the last queued task bodies run.
    for (int i = 0; i < 3; ++i)
        pump();
    return ended && isOn("SongLoaded", deck) && !isOn("SongLoadingFailed", deck);
}

std::vector<float> ControlFixture::render(int frames, int deck, int blockSize)
{
    std::vector<float> left;
    std::vector<float> l(static_cast<size_t>(blockSize)), r(static_cast<size_t>(blockSize));
    int done = 0;
    while (done < frames) {
        const int n = std::min(blockSize, frames - done);
        float* channels[2] = {l.data(), r.data()};
        trackDeck(deck).process(nullptr, 2, channels, n);
        left.insert(left.end(), l.begin(), l.begin() + n);
        done += n;
    }
    return left;
}

QString ControlFixture::writeWav(const QString& name, const qbtest::WavData& data) const
{
    const QString file = dir.filePath(name);
    return qbtest::WavFile::write(file, data) ? file : QString();
}

QString ControlFixture::writeTaggedMp3(const QString& name, const qbtest::WavData& data,
                                       const QString& title, const QString& artist,
                                       const QString& genre) const
{
    const QString wav = writeWav(name + QStringLiteral(".source.wav"), data);
    const QString mp3 = dir.filePath(name);
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"),
                  QStringLiteral("error"), QStringLiteral("-i"), wav, mp3});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return QString();
    TagLib::FileRef file(QFile::encodeName(mp3).constData());
    if (file.isNull() || !file.tag())
        return QString();
    file.tag()->setTitle(TagLib::String(title.toStdString(), TagLib::String::UTF8));
    file.tag()->setArtist(TagLib::String(artist.toStdString(), TagLib::String::UTF8));
    file.tag()->setGenre(TagLib::String(genre.toStdString(), TagLib::String::UTF8));
    if (!file.save())
        return QString();
    return mp3;
}

double peak(const std::vector<float>& samples)
{
    double p = 0.0;
    for (float s : samples)
        p = std::max(p, double(std::fabs(s)));
    return p;
}

} // namespace tdc
