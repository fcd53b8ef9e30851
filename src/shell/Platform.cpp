/*
 * Keeps Platform's special members out of line, since unique_ptr deletes only complete types.
 */
#include "shell/Platform.h"

#include "platform/GlobalHotKey.h"
#include "platform/Settings.h"

Platform::Platform() = default;
Platform::Platform(Platform&&) noexcept = default;
Platform& Platform::operator=(Platform&&) noexcept = default;
Platform::~Platform() = default;
