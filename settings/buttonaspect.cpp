/*
 * Turns the aspect into a real push button when a layout is filled, and relays its clicks as a
 * signal.
 */
#include "buttonaspect.h"

#include <utils/layoutbuilder.h>

#include <QPushButton>

ButtonAspect::ButtonAspect(Utils::AspectContainer *container)
    : Utils::BaseAspect(container)
{}

void ButtonAspect::addToLayoutImpl(Layouting::Layout &parent)
{
    auto button = createSubWidget<QPushButton>(m_buttonText);
    connect(button, &QPushButton::clicked, this, &ButtonAspect::clicked);
    parent.addItem(button);
}
