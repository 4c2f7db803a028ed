#pragma once

#include <utils/aspects.h>
#include <utils/layoutbuilder.h>

// A push button that takes its place in an aspect layout like any value aspect. It has no value
// and no settings key, so it is neither stored nor reset.
class ButtonAspect : public Utils::BaseAspect
{
    Q_OBJECT

public:
    explicit ButtonAspect(Utils::AspectContainer *container = nullptr);

    // Set directly by the owner before the page is laid out.
    QString m_buttonText;

signals:
    void clicked();

protected:
    // Every layout gets a button of its own; all of them emit this aspect's clicked().
    void addToLayoutImpl(Layouting::Layout &parent) override;
};
