"""A Python host that loads the installed library by its absolute path.

Usage: python_host.py LIBRARY
"""
import ctypes
import sys

rj = ctypes.CDLL(sys.argv[1])
rj.rj_version.restype = ctypes.c_char_p
rj.rj_report_create.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
rj.rj_report_item_count.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int32)]
rj.rj_report_info.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32]
rj.rj_report_destroy.argtypes = [ctypes.c_void_p]

report = ctypes.c_void_p()
if rj.rj_report_create(b"Python host", ctypes.byref(report)) != 0:
    sys.exit("rj_report_create failed")
rj.rj_report_info(report, b"from Python", 9)
count = ctypes.c_int32()
rj.rj_report_item_count(report, ctypes.byref(count))
rj.rj_report_destroy(report)
print("items %d, version %s" % (count.value, rj.rj_version().decode()))
