struct vertex_to_fragment
	{
	float4 HPOS : POSITION;
	float4 ___output;
	};


float4 main(vertex_to_fragment IN) : COLOR
	{
	return(IN.___output);
	}
