-- Locals with bit operators and compound assignment: a 31-bit xorshift generator, summing the
-- low byte of each value.
local x, sum, i = 12345, 0, 0
while i < 3000000 do
  x = x ~ (x << 13)
  x = x & 0x7FFFFFFF
  x = x ~ (x >> 17)
  x = x ~ (x << 5)
  x = x & 0x7FFFFFFF
  sum = sum + (x & 255)
  i = i + 1
end
print(sum)
