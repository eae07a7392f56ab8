-- Script function calls with an argument and a result: the recursive Fibonacci number of 30.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
print(fib(30))
