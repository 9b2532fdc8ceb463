#pragma once

class ChatSettings;
class QWidget;

// Window translucency, 0 invisible to 255 opaque; off makes the window opaque.
void SetTransparency(QWidget *window, bool enable, int alpha);
// What every window does as it loads: translucent at the settings' level
// while transparency is on, untouched otherwise.
void ApplyTransparency(QWidget *window, const ChatSettings &settings);
