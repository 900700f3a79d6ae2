#include "didiro/padmodels/PadButtonModel.h"

#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"

#include <QtQml>

PadButtonModel::PadButtonModel(zul::refptr<Translator> titleSource, zul::refptr<Translator> press,
                               zul::refptr<Translator> shiftPress,
                               zul::refptr<Translator> barColorSource,
                               zul::refptr<Translator> stateSource,
                               zul::refptr<Translator> highlightSource,
                               zul::refptr<Translator> flashSource)
    : m_titleSource(std::move(titleSource)), m_press(std::move(press)),
      m_shiftPress(std::move(shiftPress)), m_barColor(std::move(barColorSource)),
      m_state(std::move(stateSource)), m_highlight(std::move(highlightSource)),
      m_flash(std::move(flashSource))
{
    if (m_titleSource) {
        m_title = m_titleSource->toString();
        connect(m_titleSource.get(), &Translator::stateChanged, this, [this] {
            refreshTitle();
            emit titleChanged();
        });
    }
    if (m_barColor)
        connect(m_barColor.get(), &Translator::stateChanged, this,
                &PadButtonModel::barColorChanged);
    if (m_state)
        connect(m_state.get(), &Translator::stateChanged, this, &PadButtonModel::stateChanged);
    if (m_highlight)
        connect(m_highlight.get(), &Translator::stateChanged, this,
                &PadButtonModel::highlightedChanged);
    if (m_flash)
        connect(m_flash.get(), &Translator::stateChanged, this, &PadButtonModel::flashChanged);
    connect(this, &PadButtonModel::stateChanged, this, &PadButtonModel::barVisibleChanged);
}

PadButtonModel::~PadButtonModel() = default;

void PadButtonModel::registerQmlType()
{
    qmlRegisterUncreatableType<PadButtonModel>("ZidedaZiz", 1, 0, "PadButtonModel",
                                               QStringLiteral("Not creatable"));
}

void PadButtonModel::refreshTitle()
{
    if (m_titleSource)
        m_title = m_titleSource->toString();
}

void PadButtonModel::setTitle(const QString& title)
{
    m_title = title;
    emit titleChanged();
}

QColor PadButtonModel::barColor() const
{
    auto* color = qobject_cast<ColorTranslator*>(m_barColor.get());
    return color ? color->color() : QColor();
}

bool PadButtonModel::flagOf(Translator* translator)
{
    auto* flag = qobject_cast<TwoStateTranslator*>(translator);
    return flag && flag->state();
}

void PadButtonModel::press(Translator* target, bool on)
{
    if (auto* flag = qobject_cast<TwoStateTranslator*>(target))
        flag->setState(on);
}

void PadButtonModel::onPressed()
{
    press(m_shiftMode ? m_shiftPress.get() : m_press.get(), true);
}

void PadButtonModel::onReleased()
{
    if (m_shiftMode)
        press(m_shiftPress.get(), true);
    else
        press(m_press.get(), false);
}
