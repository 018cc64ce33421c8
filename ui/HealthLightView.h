#pragma once

#include "broadcast/ConnectionHealth.h"

#include <QLabel>

// The broadcast's health light beside the statistics: a small green, yellow or red dot whose
// tooltip says what it means; hidden off air.
class HealthLightView : public QLabel {
    Q_OBJECT

public:
    explicit HealthLightView(QWidget *parent = nullptr);

    void Show(HealthLight light);
    HealthLight Light() const { return light; }

private:
    HealthLight light = HealthLight::Off;
};
