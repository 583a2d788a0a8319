surface
allvarying(varying float Kd = 1;
	varying color tint = 1;)
{
	Ci = tint * Kd;
}
