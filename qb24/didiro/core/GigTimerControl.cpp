#include "didiro/core/GigTimerControl.h"

#include "statemap/base/weakptr.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"

#include <QDateTime>
#include <QLocale>
#include <QMetaObject>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <cstdlib>

namespace {

constexpr int kTickMs = 100;

// The entered "hh:mm": its first two parts, blanks around them ignored.
struct EnteredTime
{
    bool complete = false; // at least two parts
    bool hoursValid = false, minutesValid = false;
    int hours = 0, minutes = 0;
};

EnteredTime parseEntered(const QString& text)
{
    EnteredTime t;
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return t;
    t.complete = true;
    t.hours = parts.at(0).trimmed().toInt(&t.hoursValid);
    t.minutes = parts.at(1).trimmed().toInt(&t.minutesValid);
    return t;
}

bool uses24HourClock()
{
    return QLocale().dateTimeFormat(QLocale::ShortFormat).contains(QLatin1Char('H'));
}

} // namespace

GigTimerControl::GigTimerControl(StateNode* parent, StateMap* stateMap, Clock clock)
    : RefcountedStateNode(parent, "GigTimer", stateMap),
      m_clock(clock ? std::move(clock)
                    : Clock([]() { return QDateTime::currentMSecsSinceEpoch(); })),
      m_timer(new QTimer)
{
    incrementRefCount();
    m_timer->setInterval(kTickMs);
    const zul::weakptr<GigTimerControl> weak(this);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [weak]() {
        if (zul::refptr<GigTimerControl> self = weak.lock())
            self->timeUpdate();
    });
    m_start = createProperty("StartTimer", State::makeActionTrigger("Idle", "Triggered"), Force);
    m_end = createProperty("EndTimer", State::makeActionTrigger("Idle", "Triggered"), Force);
    m_reset = createProperty("ResetTimer", State::makeActionTrigger("Idle", "Triggered"), Force);
    m_timeValue = createProperty("TimeValue", State::makeString("00:00:00"), Force);
    m_isEditing =
        createProperty("IsEditing", State::makeTwoState(false, false, "No", "Yes", false), Force);
    m_isCounting =
        createProperty("IsCounting", State::makeTwoState(false, false, "No", "Yes", false), Force);
    m_isFlashing =
        createProperty("IsFlashing", State::makeTwoState(false, false, "No", "Yes", false), Force);
    for (const zul::refptr<Property>& p : {m_start, m_end, m_reset, m_timeValue}) {
        if (p)
            p->addObserver(this);
    }
    m_now = m_clock();
    decrementRefCount();
}

GigTimerControl::~GigTimerControl()
{
    for (const zul::refptr<Property>& p : {m_start, m_end, m_reset, m_timeValue}) {
        if (p)
            p->removeObserver(this);
    }
    // The last reference may go on another thread: the timer is stopped and deleted on its own
    // while that one runs.
    QThread* owner = m_timer->thread();
    if (owner && owner != QThread::currentThread() && owner->isRunning())
        m_timer->deleteLater();
    else
        delete m_timer;
}

QString GigTimerControl::formatTime(int64_t hours, int64_t minutes, int64_t seconds)
{
    auto two = [](int64_t v) {
        return QStringLiteral("%1").arg(qlonglong(std::llabs(v)), 2, 10, QLatin1Char('0'));
    };
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
}

bool GigTimerControl::isTimerRunning() const
{
    return m_timer->isActive();
}

bool GigTimerControl::isOn(const zul::refptr<Property>& property) const
{
    zul::refptr<TwoStateTranslator> t =
        property ? property->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    return t && t->state();
}

void GigTimerControl::setOn(const zul::refptr<Property>& property, bool on)
{
    zul::refptr<TwoStateTranslator> t =
        property ? property->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    if (t && t->state() != on)
        t->setState(on);
}

QString GigTimerControl::timeValue() const
{
    zul::refptr<StringTranslator> t = m_timeValue ? m_timeValue->translatorAs<StringTranslator>()
                                                  : zul::refptr<StringTranslator>();
    return t ? t->string() : QString();
}

void GigTimerControl::setTimeValue(const QString& text)
{
    zul::refptr<StringTranslator> t = m_timeValue ? m_timeValue->translatorAs<StringTranslator>()
                                                  : zul::refptr<StringTranslator>();
    if (t && t->string() != text)
        t->setString(text);
}

void GigTimerControl::startTimer()
{
    // The timer belongs to the idle thread; a reaction on another thread hands the start over.
    if (QThread::currentThread() == m_timer->thread())
        m_timer->start(kTickMs);
    else
        QMetaObject::invokeMethod(
            m_timer, [timer = m_timer]() { timer->start(kTickMs); }, Qt::QueuedConnection);
}

void GigTimerControl::stopTimer()
{
    if (QThread::currentThread() == m_timer->thread())
        m_timer->stop();
    else
        QMetaObject::invokeMethod(m_timer, &QTimer::stop, Qt::QueuedConnection);
}

void GigTimerControl::stateChanged(Property* property)
{
    if (!property)
        return;
    if (property == m_start.get())
        onStart();
    else if (property == m_end.get())
        onEnd();
    else if (property == m_reset.get())
        onReset();
    else if (property == m_timeValue.get())
        onTimeValue();
}

void GigTimerControl::onStart()
{
    if (!isOn(m_start))
        return;
    setOn(m_isCounting, false);
    setOn(m_isFlashing, false);
    m_now = m_clock();
    m_startTime = m_now;
    const EnteredTime t = parseEntered(timeValue());
    if (t.complete && ((t.minutesValid && t.minutes > 0) || (t.hoursValid && t.hours > 0))) {
        const int64_t seconds = int64_t(t.minutesValid ? t.minutes : 0) * 60 +
                                int64_t(t.hoursValid ? t.hours : 0) * 3600;
        m_endTime = m_now + seconds * 1000;
        startTimer();
        setOn(m_isCounting, true);
    }
    setOn(m_start, false);
}

void GigTimerControl::onEnd()
{
    if (!isOn(m_end))
        return;
    setOn(m_isCounting, false);
    setOn(m_isFlashing, false);
    m_now = m_clock();
    m_startTime = m_now;
    const bool clock24 = uses24HourClock();
    const EnteredTime t = parseEntered(timeValue());
    const QTime current = QDateTime::fromMSecsSinceEpoch(m_now).time();
    const int hourNow = current.hour();
    const int minuteNow = current.minute();
    if (t.complete && (t.hoursValid || t.minutesValid)) {
        int h = t.hoursValid ? ((!clock24 && t.hours == 0) ? 24 : t.hours) : hourNow;
        int m = t.minutesValid ? t.minutes : 0;
        m -= minuteNow;
        if (m < 0)
            h -= 1;
        if (h < hourNow || (h < 12 && hourNow > 12))
            h += clock24 ? 24 : 12;
        h -= hourNow;
        const int64_t hours = h < 0 ? h + 12 : h;
        const int64_t minutes = m < 0 ? m + 60 : m;
        m_endTime = m_now + (hours * 3600 + minutes * 60) * 1000;
        startTimer();
        setOn(m_isCounting, true);
        timeUpdate();
    }
    setOn(m_end, false);
}

void GigTimerControl::onReset()
{
    if (isOn(m_isCounting) && isOn(m_reset)) {
        setOn(m_isCounting, false);
        setTimeValue(QStringLiteral("00:00:00"));
        setOn(m_isFlashing, false);
        setOn(m_reset, false);
    }
    stopTimer();
}

void GigTimerControl::onTimeValue()
{
    if (isOn(m_isEditing) || isOn(m_isCounting) || m_normalising)
        return;
    const QString text = timeValue();
    if (text.isEmpty())
        return;
    const EnteredTime t = parseEntered(text);
    if (!t.complete)
        return;
    m_normalising = true;
    setTimeValue(formatTime(t.hoursValid ? t.hours : 0, t.minutesValid ? t.minutes : 0, 0));
    m_normalising = false;
}

void GigTimerControl::timeUpdate()
{
    m_now = m_clock();
    if (!isOn(m_isCounting) || isOn(m_isEditing))
        return;
    const int64_t d = std::llabs(m_now - m_endTime);
    if (d < 1001 && !isOn(m_isFlashing))
        setOn(m_isFlashing, true);
    setTimeValue(formatTime(d / 3600000, (d % 3600000) / 60000, (d % 60000) / 1000));
}
