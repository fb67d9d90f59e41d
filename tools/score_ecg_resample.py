#!/usr/bin/python3
"""Resamples a raw little-endian float64 file with scipy's resample_poly.

usage: score_ecg_resample.py IN OUT UP DOWN
"""
import sys

import numpy as np
from scipy.signal import resample_poly


def main():
    src, dst, up, down = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    x = np.fromfile(src, dtype='<f8')
    y = resample_poly(x, up, down)
    y.astype('<f8').tofile(dst)


if __name__ == '__main__':
    main()
