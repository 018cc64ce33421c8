/*
 * Shows a health state as a coloured dot with a tooltip, restyling the label only when the state
 * changes.
 */
#include "ui/HealthLightView.h"

namespace {

constexpr int DiameterPx = 10;

const char *Colour(HealthLight light)
{
    switch (light) {
    case HealthLight::Green:
        return "#2ecc71";
    case HealthLight::Yellow:
        return "#f1c40f";
    case HealthLight::Red:
        return "#e74c3c";
    case HealthLight::Off:
        break;
    }
    // Off, which is never visible, ends up here.
    return "transparent";
}

} // namespace

HealthLightView::HealthLightView(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("HealthLight"));
    setFixedSize(DiameterPx, DiameterPx);
    hide();
}

void HealthLightView::Show(HealthLight next)
{
    // The light starts as Off and hidden, so a first Show(Off) rightly changes nothing.
    if (next == light) {
        return;
    }
    light = next;
    setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; }")
                      .arg(QLatin1String(Colour(light)))
                      .arg(DiameterPx / 2));
    setToolTip(QString::fromStdString(HealthText(light)));
    setVisible(light != HealthLight::Off);
}
