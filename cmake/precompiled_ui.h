// The UI and coroutine headers of the application's targets, on top of the common ones.
#pragma once

#include "precompiled.h"

#ifdef __cplusplus
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <QCoroTask>
#include <QCoroTimer>

#include <nlohmann/json.hpp>
#endif
