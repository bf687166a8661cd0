"""The shared library loaded from Python with ctypes, as a vendor's script
would: the machine code it makes for a name must be the one machinecode
prints for that name on this machine, and decode back to the name."""
import ctypes
import subprocess
import sys

library_path, machinecode, name = sys.argv[1], sys.argv[2], "张三科技"
library = ctypes.CDLL(library_path)
library.mc_version.restype = ctypes.c_char_p
library.mc_machine_code.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p,
                                    ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t)]
library.mc_decode.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t,
                              ctypes.POINTER(ctypes.c_size_t), ctypes.c_char_p, ctypes.c_size_t,
                              ctypes.POINTER(ctypes.c_size_t)]

needed = ctypes.c_size_t(0)
status = library.mc_machine_code(name.encode(), 0, None, 0, ctypes.byref(needed))
assert status == 1, f"a size query gives MC_BUFFER_TOO_SMALL, not {status}"
buffer = ctypes.create_string_buffer(needed.value)
status = library.mc_machine_code(name.encode(), 0, buffer, needed.value, None)
assert status == 0, f"mc_machine_code: status {status}"
code = buffer.value.decode()

expected = subprocess.run([machinecode, "--yes", "--name", name], capture_output=True, text=True,
                          check=True).stdout.strip()
assert code == expected, f"the library makes {code}, machinecode {expected}"

identifier = ctypes.create_string_buffer(512)
decoded = ctypes.create_string_buffer(512)
assert library.mc_decode(code.encode(), identifier, 512, None, decoded, 512, None) == 0
assert decoded.value.decode() == name, decoded.value
print(f"libmachinecode {library.mc_version().decode()} from Python: {code}")
