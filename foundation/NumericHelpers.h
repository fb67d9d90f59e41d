#pragma once

#include "foundation/NList.h"

#include <QList>
#include <QPoint>

#include <vector>

// Free numeric helpers: clamping, medians, averages, minimum and maximum,
// smoothing, mean with deviation, scaling, list conversions, point geometry
// and angles. Sums run in index order in the element type of the list unless
// noted otherwise.

// Clamping: (value, lower, upper); the lower bound is tested first.
int cropToMinMax(int value, int lower, int upper);
double cropToMinMax(double value, double lower, double upper);
int limit(int value, int lower, int upper);
float limit(float value, float lower, float upper);
double limit(double value, double lower, double upper);

// Medians of a sorted copy; 0 for an empty list. The int median averages the two
// middle values without overflow and truncates toward zero.
double median(QList<double> list);
float median(QList<float> list);
int median(QList<int> list);
float median(std::vector<float> list);
double median(std::vector<double> list);
// Median of the 2h + 1 values around index; 0 when the window does not fit in the list.
double medianParams(QList<double> list, unsigned int index, unsigned int halfWidth);

// Point geometry.
double distance(const QPoint &a, const QPoint &b);
double distanceX(const QPoint &a, const QPoint &b);
double distanceY(const QPoint &a, const QPoint &b);
QPoint middlePoint(const QPoint &a, const QPoint &b);
QPoint deltaPoint(const QPoint &a, const QPoint &b);
// Mean of the points, each coordinate truncated toward zero; (0, 0) for an empty list.
QPoint middlePoint(const QList<QPoint> &points);
QPoint middlePoint(NList<QPoint> points);
// x to the power n; powerInt(x, 0) is 1.
double powerInt(double x, unsigned int n);

// Angles in degrees.
double limitAngle360(double angle);
double limitAngle180(double angle);
double limitAngle(double angle, double lower, double upper);

// Minimum and maximum; an empty container leaves both outputs unchanged.
void minmax(const QList<double> &list, double &min, double &max);
void minmax(const QList<float> &list, float &min, float &max);
void minmax(const QList<int> &list, int &min, int &max);
void minmax(const std::vector<double> &list, double &min, double &max);
void minmax(const std::vector<float> &list, float &min, float &max);
void minmax(const std::vector<int> &list, int &min, int &max);

// Element-type conversions.
QList<float> convertVectorDoubleToFloat(const QList<double> &list);
QList<double> convertVectorFloatToDouble(const QList<float> &list);
std::vector<float> stdVectorDoubleToFloat(const std::vector<double> &list);

// Averages: 0 for an empty list; the int average truncates toward zero.
float average(const QList<float> &list);
double average(const QList<double> &list);
int average(const QList<int> &list);
float average(const std::vector<float> &list);
double average(const std::vector<double> &list);
double sum(const QList<double> &list);

// Moving average over windows of n values; the last mean is repeated so that the
// result has the input's length. n <= 1 or n >= length gives a copy.
QList<double> smoothenVector(const QList<double> &list, int window);
QList<float> smoothenVector(const QList<float> &list, int window);
QList<int> smoothenVector(const QList<int> &list, int window);

QList<float> multiplyVector(const QList<float> &list, float factor);
QList<double> multiplyVector(const QList<double> &list, double factor);
void multiplyVectorInplace(QList<float> &list, float factor);
void multiplyVectorInplace(QList<double> &list, double factor);

// Mean, sample variance (n - 1) and standard deviation. An empty list gives 0 three
// times; a single value gives its mean with variance and deviation 0.
void m_d_cko(const QList<double> &list, double *mean, double *variance, double *deviation);
void m_d_cko(const QList<float> &list, float *mean, float *variance, float *deviation);
