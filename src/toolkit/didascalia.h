#pragma once
// Captions that fit their controls. The layout is fixed, drawn for a
// compact dialog font; where the desktop lacks it and a wider face stands
// in, a caption that would be cut takes a smaller size of the same face,
// in quarter points, down to three quarters of the size it inherits.
class QWidget;

// From now on `w` keeps its caption whole: when it is resized, its font
// changes, or AdattaDidascalia is called again after its text changed.
void AdattaDidascalia(QWidget* w);
